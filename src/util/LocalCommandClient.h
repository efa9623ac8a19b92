#pragma once

#include <QString>
#include <optional>

// The client side of a LocalCommandServer channel. Both calls wait (without processing events) for at most
// a few seconds.
namespace LocalCommandClient {
// True when a server listens on name.
bool answers(const QString& name);
// Sends one command: true when the server carried it out, false when it refused it, nothing when nobody
// answered.
std::optional<bool> send(const QString& name, const QString& command);
} // namespace LocalCommandClient
