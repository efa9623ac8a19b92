#pragma once

// A process that holds a password keeps it out of core dumps and out of reach of other processes of the user
// that are not its parent debugger, as password managers do: not dumpable, no core file. It stays so for the
// life of the process.
namespace ProcessHardening {
void protectSecretsInMemory();
// Whether the process is protected (for tests).
bool secretsProtected();
} // namespace ProcessHardening
