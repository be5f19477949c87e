// The machine's reasons in the program's words.

#include "platform/core/syserror.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

TEST(SystemErrorText, TheSystemsReasonsComeOutInChinese)
{
    EXPECT_EQ(platform::systemErrorText(ENOSPC), QStringLiteral("磁盘已满"));
    // A code with no known reason falls back to a text that carries the number itself, here 12345.
    EXPECT_EQ(platform::systemErrorText(12345), QStringLiteral("系统错误（代码 12345）"));

    // The texts the system and Qt put the reasons in.
    for (int code : {ENOSPC, EROFS, ENOTDIR, EACCES, ENOENT}) {
        const QString words = QString::fromLocal8Bit(std::strerror(code));
        // The system's own strerror words, given bare or after a path prefix such as "/tmp/x: ",
        // must give the same text as their code.
        EXPECT_EQ(platform::systemErrorText(words), platform::systemErrorText(code)) << qPrintable(words);
        EXPECT_EQ(platform::systemErrorText(QStringLiteral("/tmp/x: ") + words), platform::systemErrorText(code));
    }
    // Text that is already the Chinese reason passes through unchanged.
    EXPECT_EQ(platform::systemErrorText(QStringLiteral("磁盘已满")), QStringLiteral("磁盘已满"));
    // Unrecognised words and an empty string both fall back to the same general text.
    EXPECT_EQ(platform::systemErrorText(QStringLiteral("Unknown error 4711")), QStringLiteral("系统拒绝了这一操作"));
    EXPECT_EQ(platform::systemErrorText(QString()), QStringLiteral("系统拒绝了这一操作"));
}
