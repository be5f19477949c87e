/*
 * Replaces the platform seams for the life of the object with scripted answers: the constructor
 * installs this object after remembering the seams in place, and the destructor puts those back.
 * Message boxes are matched in queue order against expected text fragments, modal windows by
 * objectName against registered drivers in any order, and file dialogs take queued paths. Every
 * call is recorded for later inspection. A call nobody expected fails the test and gets a
 * declining answer, and verifyAllUsed reports and then clears whatever was queued but never used.
 */
#include "testseams.h"

#include <QDialog>
#include <QPointer>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

std::string show(const QString &s) { return s.toStdString(); }

// The answer a careful person gives to a question nobody told them about.
int declineAnswer(int buttons)
{
    // Prefers Cancel, then No, then Ok: buttons Yes|No|Cancel give Cancel, Yes|No gives No, and a
    // lone Ok gives Ok.
    if (buttons & platform::Cancel)
        return platform::Cancel;
    if (buttons & platform::No)
        return platform::No;
    return platform::Ok;
}

} // namespace

// m_previous is read before install, so the destructor restores exactly what was there; nested
// instances therefore unwind correctly only when destroyed in reverse order.
TestSeams::TestSeams() : m_previous(&platform::seams()) { platform::install(this); }

TestSeams::~TestSeams() { platform::install(m_previous); }

void TestSeams::expectMessage(const QString &textContains, int answer)
{
    // Wraps the fixed result in a lambda that ignores the call, so both overloads feed one queue.
    expectMessage(textContains, [answer](const platform::MessageCall &) { return answer; });
}

void TestSeams::expectMessage(const QString &textContains, MessageAnswer answer)
{
    m_expected.push_back({textContains, std::move(answer)});
}

void TestSeams::onModal(const QString &objectName, ModalDriver driver)
{
    m_modals.push_back({objectName, std::move(driver)});
}

void TestSeams::answerFileDialog(const QString &path) { m_fileAnswers.push_back(path); }

void TestSeams::verifyAllUsed()
{
    for (const Expected &e : m_expected)
        ADD_FAILURE() << "expected message box never shown: \"" << show(e.textContains) << '"';
    for (const Modal &m : m_modals)
        ADD_FAILURE() << "modal window never shown: " << show(m.objectName);
    for (const QString &f : m_fileAnswers)
        ADD_FAILURE() << "file dialog answer never asked for: \"" << show(f) << '"';
    // Clearing means a later call reports only what was queued after this one.
    m_expected.clear();
    m_modals.clear();
    m_fileAnswers.clear();
}

int TestSeams::messageBox(QWidget *, const platform::MessageCall &call)
{
    // Recorded before matching, so calls() also lists the unexpected boxes.
    m_calls.push_back(call);
    // Only the front expectation is tried; a mismatch leaves the queue as it was, so that
    // expectation still waits for the next box.
    if (m_expected.empty() || !call.text.contains(m_expected.front().textContains)) {
        ADD_FAILURE() << "unexpected message box: \"" << show(call.text) << "\" caption \"" << show(call.caption) << '"'
                      << (m_expected.empty()
                              ? std::string(" (none expected)")
                              : " (expected one containing \"" + show(m_expected.front().textContains) + "\")");
        return declineAnswer(call.buttons);
    }
    // Moved out before pop_front destroys it, and called afterwards, so an answer that raises
    // another box sees the queue already advanced.
    const MessageAnswer answer = std::move(m_expected.front().answer);
    m_expected.pop_front();
    return answer(call);
}

int TestSeams::showModal(QDialog *window)
{
    const QString name = window->objectName();
    // The first driver registered for the name is used and erased before it runs, so a driver that
    // reopens the same window needs a second registration.
    for (auto it = m_modals.begin(); it != m_modals.end(); ++it) {
        if (it->objectName != name)
            continue;
        const ModalDriver driver = std::move(it->driver);
        m_modals.erase(it);
        QPointer<QDialog> alive(window); // a driver may close a delete-on-close window
        window->show();
        const int result = driver(window);
        // The result is stored on the window too, so code that reads result() after the modal call
        // sees the driver's code.
        if (alive) {
            window->setResult(result);
            window->hide();
        }
        return result;
    }
    ADD_FAILURE() << "unexpected modal window: \"" << show(name) << "\" titled \"" << show(window->windowTitle())
                  << '"';
    // An unknown window is rejected without ever being shown.
    return QDialog::Rejected;
}

QString TestSeams::fileDialog(QWidget *, const platform::FileDialogCall &call)
{
    m_fileCalls.push_back(call);
    if (m_fileAnswers.empty()) {
        ADD_FAILURE() << "unexpected file dialog: \"" << show(call.title) << '"';
        return QString();
    }
    const QString answer = m_fileAnswers.front();
    m_fileAnswers.pop_front();
    return answer;
}

QDateTime TestSeams::now() { return QDateTime::currentDateTime(); }

// Only recorded, so tests never really wait.
void TestSeams::sleepMs(int ms) { m_sleeps.push_back(ms); }

bool TestSeams::startProgram(const QString &program, const QStringList &args, const QString &folder,
                             const platform::ProgramFailed &failed)
{
    m_programs.push_back({program, args, folder, failed});
    // Recorded in both modes; when running on the machine, a temporary MachineSeams starts the
    // program and m_startResult is not consulted.
    if (m_programsOnMachine) {
        platform::MachineSeams machine;
        return machine.startProgram(program, args, folder, failed);
    }
    return m_startResult;
}

} // namespace testsupport
