#pragma once

#include <QString>
#include <QStringView>

// The encodings a mail can be sent in: the label the options list shows and the charset the mail names. The
// setting "MailEncoding" is an index into this table.
struct MailEncoding {
    QStringView label;
    QStringView charset;
};

namespace MailEncodings {
inline constexpr int DefaultIndex = 27; // "Western European(Windows)"
inline constexpr int FirstShownIndex = 26;

int count();
const MailEncoding& at(int index);
// The charset of an index; an index outside the table gives the default's.
QString charset(int index);
} // namespace MailEncodings
