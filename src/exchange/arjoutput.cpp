/*
 * Turns the output and exit code of the arj program into a message for the user. arjFailedMember
 * scans the output line by line for the member being worked on, using memberOnLine to recognise
 * lines that name one. arjFailure joins the task, that member and the meaning of the exit code
 * into one sentence. arjMissing words the case where the program could not be started.
 */
#include "exchange/arjoutput.h"

#include "db/gbk.h"

#include <QByteArray>

namespace exchange {

namespace {

// The lines `arj` writes while it works on a member, each followed by the
// member's name padded with blanks.
const char *const kMemberVerbs[] = {"Extracting ", "Adding ", "Testing ", "Replacing ", "Updating "};

QByteArrayView memberOnLine(QByteArrayView line)
{
    for (const char *verb : kMemberVerbs) {
        if (!line.startsWith(verb))
            continue;
        // e.g. "Extracting FOO.TXT     OK" leaves "FOO.TXT     OK" here, and the first double
        // blank below cuts it to "FOO.TXT".
        QByteArrayView rest = line.sliced(qstrlen(verb));
        while (rest.startsWith(' '))
            rest = rest.sliced(1);
        // The name ends where its padding or the first remark begins.
        qsizetype end = rest.size();
        for (const char *stop : {"  ", ", "}) {
            const qsizetype at = rest.indexOf(stop);
            if (at >= 0 && at < end)
                end = at;
        }
        return rest.first(end).trimmed();
    }
    return {};
}

// Known exit codes map straight to a message, and for code 3 the wording depends on whether a
// member was named. Any other code is first checked against the output for a truncated archive,
// ignoring case, before falling back to the bare code.
QString what(int exitCode, QByteArrayView output, bool memberKnown)
{
    switch (exitCode) {
    case 3:
        return memberKnown ? QStringLiteral("该文件已损坏（校验和不符）")
                           : QStringLiteral("压缩包已损坏（校验和不符）");
    case 4: return QStringLiteral("压缩包受安全保护，不能处理");
    case 5: return QStringLiteral("磁盘已满或无法写入");
    case 6: return QStringLiteral("压缩包或其中的文件无法打开");
    case 8: return QStringLiteral("内存不足");
    case 9: return QStringLiteral("该文件不是ARJ压缩包");
    case 11: return QStringLiteral("压缩程序被中断");
    default: break;
    }
    if (output.toByteArray().toLower().contains("unexpected end of file"))
        return QStringLiteral("压缩包不完整（文件在中途结束），可能在传送中损坏");
    return QStringLiteral("压缩程序出错（退出码%1）").arg(exitCode);
}

} // namespace

QByteArray arjFailedMember(QByteArrayView output)
{
    QByteArrayView current;
    qsizetype pos = 0;
    while (pos < output.size()) {
        qsizetype end = pos;
        // Lines are split at a CR or an LF alone, so a CRLF pair yields an empty line in between,
        // which names no member and is passed over.
        while (end < output.size() && output[end] != '\n' && output[end] != '\r')
            ++end;
        QByteArrayView line = output.sliced(pos, end - pos).trimmed();
        pos = end + 1;
        const QByteArrayView member = memberOnLine(line);
        if (!member.isEmpty())
            current = member;
        if (line.contains("CRC error") && !current.isEmpty())
            return current.toByteArray();
        // A member the line reports done is not the one that failed.
        if (!member.isEmpty() && line.endsWith(" OK"))
            current = {};
    }
    // With no CRC error seen, the answer is the last member named and not reported OK, i.e. the
    // one in progress when arj stopped, or empty.
    return current.toByteArray();
}

QString arjFailure(ArjTask task, int exitCode, QByteArrayView output)
{
    const QByteArray member = arjFailedMember(output);
    QString text = task == ArjTask::Unpack ? QStringLiteral("解压失败：") : QStringLiteral("打包失败：");
    if (!member.isEmpty())
        text += QStringLiteral("文件%1，").arg(db::gbk::excerpt(member));
    text += what(exitCode, output, !member.isEmpty()) + QStringLiteral("。");
    // Only unpacking failures with exit code 2 or 3 add the advice to ask the sender for a new
    // package.
    if (task == ArjTask::Unpack && (exitCode == 3 || exitCode == 2))
        text += QStringLiteral("请向发送单位重新索取导入包。");
    return text;
}

QString arjMissing(const QString &program)
{
    // A name with a slash is a path, so the message asks the user to check that file; a bare name
    // was looked up and not found, so the message suggests installing arj.
    if (program.contains(QLatin1Char('/')))
        return QStringLiteral("无法启动压缩程序“%1”，请检查该文件是否存在、能否执行。").arg(program);
    return QStringLiteral(
               "找不到压缩程序“%1”，无法打包或解压。请先安装它（Debian 软件包 arj，例如：sudo apt-get install arj）。")
        .arg(program);
}

} // namespace exchange
