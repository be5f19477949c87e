#pragma once

#include <QString>

// The machine's reasons for a failed file or folder operation, in the
// program's words: the program's messages are Chinese throughout, the
// system's own texts are not.
namespace platform {

// The reason an errno value stands for.
QString systemErrorText(int code);
// The errno value whose reason a system message names (the text strerror
// or Qt's errorString() gives, alone or inside a longer message); 0 when it
// names none the program knows.
int systemErrorCode(const QString &systemMessage);
// True for the reasons that say a disk has no room for what is written:
// full, over its quota, or a file past the size the system allows.
bool isNoRoom(int code);
// The same for a reason the system put into words (the text strerror or
// Qt's errorString() gives); a text already in Chinese stays as it is, one
// it does not know gives a general reason.
QString systemErrorText(const QString &systemMessage);

} // namespace platform
