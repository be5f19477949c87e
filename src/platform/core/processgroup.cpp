#include "platform/core/processgroup.h"

#include <QProcess>

#include <csignal>
#include <unistd.h>

namespace platform {

void startInOwnGroup(QProcess &process)
{
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

void killGroup(QProcess &process)
{
    // The leader's id names the group only while the leader has not been
    // collected: afterwards the number may belong to another program.
    const qint64 leader = process.processId();
    if (leader > 0 && process.state() != QProcess::NotRunning)
        ::kill(-pid_t(leader), SIGKILL);
    process.kill();
    process.waitForFinished(5000);
}

} // namespace platform
