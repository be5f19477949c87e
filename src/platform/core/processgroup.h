#pragma once

class QProcess;

// A program started as the leader of a process group of its own, so that
// stopping it stops whatever it started as well (a wrapper script and the
// program it runs, which would otherwise keep running and writing).
namespace platform {

// Makes `process` start its program in a new process group; call before
// start().
void startInOwnGroup(QProcess &process);
// Kills every process of the group of `process` (started as above) while
// its leader is still running; then waits for the leader to end.
void killGroup(QProcess &process);

} // namespace platform
