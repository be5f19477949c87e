/*
 * Keeps a line edit's text within a byte limit measured by db::gbk::byteLength, and shows a label
 * under the field saying what was refused. validate cuts or refuses typed text. The event filter
 * sends pastes (by key, menu or middle button) and input-method commits through fittingLength, so
 * only the leading characters that fit go in. limitGbkBytes installs the validator; tellFieldRule,
 * popupEditMenu and characterCount are shared with the figure edits.
 */
#include "gbkvalidator.h"

#include "db/gbk.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

GbkLengthValidator::GbkLengthValidator(int maxBytes, QObject *parent) : QValidator(parent), m_maxBytes(maxBytes)
{
    // Only a QLineEdit parent is watched; with any other parent only validate acts, and it cuts
    // text without a notice.
    if (auto *edit = qobject_cast<QLineEdit *>(parent)) {
        edit->installEventFilter(this);
        // A key the full edit refuses is told like a cut paste.
        connect(edit, &QLineEdit::inputRejected, this, [this, edit] {
            // A notice is given only when the edit is full or one byte short, so a refused key
            // means no room rather than an unencodable character; with a limit of 10, 9 bytes used
            // counts.
            if (edit->validator() == this && db::gbk::byteLength(edit->text()) >= m_maxBytes - 1)
                tell(edit, 0);
        });
    }
}

bool GbkLengthValidator::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    // Checking validator() == this makes a replaced validator stop acting, and a read-only edit
    // keeps its default behaviour.
    if (!edit || edit->validator() != this || edit->isReadOnly())
        return QValidator::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        // The paste is done here and the event consumed, so the edit's own paste never runs.
        if (static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)) {
            pasteWhatFits(edit, QClipboard::Clipboard);
            return true;
        }
        break;
    case QEvent::ContextMenu:
        popupEditMenu(edit, static_cast<QContextMenuEvent *>(event)->globalPos(),
                      [this, edit] { pasteWhatFits(edit, QClipboard::Clipboard); });
        return true;
    case QEvent::MouseButtonRelease:
        // The system's selection, pasted by the middle button.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton
            && QGuiApplication::clipboard()->supportsSelection()) {
            edit->deselect();
            pasteWhatFits(edit, QClipboard::Selection);
            return true;
        }
        break;
    case QEvent::InputMethod:
        // The edit takes the input method's text, cut to what fits.
        commitWhatFits(edit, static_cast<QInputMethodEvent *>(event));
        // The event is changed in place and then passed on, so the edit itself inserts the
        // shortened commit.
        break;
    default: break;
    }
    return QValidator::eventFilter(watched, event);
}

qsizetype GbkLengthValidator::fittingLength(const QLineEdit *edit, const QString &rest, const QString &text) const
{
    // Both budgets remain after the rest of the text: bytes against m_maxBytes and characters
    // against maxLength. For example, a limit of 10 with 6 bytes in use leaves room for two
    // two-byte characters.
    qsizetype bytes = m_maxBytes - db::gbk::byteLength(rest);
    qsizetype chars = edit->maxLength() - rest.size();
    qsizetype end = 0;
    while (end < text.size()) {
        qsizetype next = end + 1;
        // A surrogate pair is taken as one piece, so a character outside the BMP is never split.
        if (text.at(end).isHighSurrogate() && next < text.size() && text.at(next).isLowSurrogate())
            ++next;
        const QStringView piece = QStringView(text).mid(end, next - end);
        const qsizetype width = db::gbk::byteLength(piece);
        // The scan stops at the first piece that cannot be encoded or would overrun either budget;
        // the result is a prefix length in QChars.
        if (!db::gbk::canEncode(piece) || width > bytes || next - end > chars)
            break;
        bytes -= width;
        chars -= next - end;
        end = next;
    }
    return end;
}

void GbkLengthValidator::pasteWhatFits(QLineEdit *edit, QClipboard::Mode mode) const
{
    const QString clip = QGuiApplication::clipboard()->text(mode);
    // An empty clipboard with a selection still goes on, because pasting nothing deletes the
    // selection.
    if (clip.isEmpty() && !edit->hasSelectedText())
        return;
    if (!db::gbk::canEncode(clip)) {
        edit->insert(clip); // refused whole, as typing it is
        return;
    }
    QString rest = edit->text();
    // The selection will be replaced, so its bytes are not counted against the limit.
    if (edit->hasSelectedText())
        rest.remove(edit->selectionStart(), edit->selectedText().size());
    const qsizetype fit = fittingLength(edit, rest, clip);
    edit->insert(clip.left(fit));
    if (fit < clip.size())
        tell(edit, characterCount(QStringView(clip).mid(fit)));
}

void GbkLengthValidator::commitWhatFits(QLineEdit *edit, QInputMethodEvent *event) const
{
    const QString commit = event->commitString();
    if (commit.isEmpty() || !db::gbk::canEncode(commit))
        return; // nothing to fit, or refused whole by validate()
    QString rest = edit->text();
    if (edit->hasSelectedText()) {
        rest.remove(edit->selectionStart(), edit->selectedText().size());
    } else if (event->replacementLength() > 0) {
        const qsizetype at =
            qBound(qsizetype(0), qsizetype(edit->cursorPosition()) + event->replacementStart(), rest.size());
        rest.remove(at, event->replacementLength());
    }
    const qsizetype fit = fittingLength(edit, rest, commit);
    if (fit == commit.size())
        return;
    // Only the commit string is shortened; the replacement range stays, so the text the input
    // method replaces is still replaced.
    event->setCommitString(commit.left(fit), event->replacementStart(), event->replacementLength());
    tell(edit, characterCount(QStringView(commit).mid(fit)));
}

void GbkLengthValidator::tell(QLineEdit *edit, qsizetype dropped) const
{
    tellFieldRule(edit, QStringLiteral("此栏最多%1个字节（一个汉字占两个字节）").arg(m_maxBytes), dropped);
}

QValidator::State GbkLengthValidator::validate(QString &input, int &pos) const
{
    // Text GBK cannot encode makes the whole input invalid, so the key or insertion is refused
    // outright.
    if (!db::gbk::canEncode(input))
        return Invalid;
    qsizetype excess = db::gbk::byteLength(input) - m_maxBytes;
    if (excess <= 0)
        return Acceptable;
    // Text the program sets (setText clears the edit's undo history) stays
    // whole, so a save can refuse it with a message; only what the user
    // typed or pasted is cut.
    auto *edit = qobject_cast<QLineEdit *>(parent());
    if (edit && !edit->isUndoAvailable())
        return Invalid;
    // Too long: what was just typed or pasted ends at the cursor.  Keep its
    // beginning, as much as fits, and drop whole characters from its end.
    qsizetype end = qBound(qsizetype(0), qsizetype(pos), input.size());
    qsizetype start = end;
    while (start > 0 && excess > 0) {
        qsizetype from = start - 1;
        if (from > 0 && input.at(from).isLowSurrogate() && input.at(from - 1).isHighSurrogate())
            --from;
        excess -= db::gbk::byteLength(QStringView(input).mid(from, start - from));
        start = from;
    }
    // If all the text before the cursor cannot cover the excess, the change is refused whole.
    if (excess > 0)
        return Invalid;
    const qsizetype dropped = characterCount(QStringView(input).mid(start, end - start));
    input.remove(start, end - start);
    pos = int(start);
    if (edit)
        tell(edit, dropped);
    return Acceptable;
}

void limitGbkBytes(QLineEdit *edit, int maxBytes)
{
    edit->setMaxLength(maxBytes);
    // The edit becomes the validator's parent, which the constructor's event filter and validate()
    // both rely on.
    edit->setValidator(new GbkLengthValidator(maxBytes, edit));
}

void tellFieldRule(QLineEdit *edit, const QString &rule, qsizetype dropped)
{
    QString text = rule;
    if (dropped > 0)
        text += QStringLiteral("；有%1个字没有放入").arg(dropped);
    // A label of the window, not a tip: a tip goes with the first pointer
    // movement or window event, before the user has read it.
    QWidget *window = edit->window();
    // Each window has one notice label, found by object name among its direct children and reused
    // for every field.
    auto *notice = window->findChild<QLabel *>(QStringLiteral("fieldNotice"), Qt::FindDirectChildrenOnly);
    if (!notice) {
        notice = new QLabel(window);
        notice->setObjectName(QStringLiteral("fieldNotice"));
        QPalette colours = QToolTip::palette();
        colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
        colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
        notice->setPalette(colours);
        notice->setAutoFillBackground(true);
        notice->setFrameShape(QFrame::Box);
        notice->setMargin(2);
        // Clicks pass through the notice to whatever lies beneath it.
        notice->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *timer = new QTimer(notice);
        timer->setObjectName(QStringLiteral("fieldNoticeTimer"));
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, notice, &QWidget::hide);
        // It speaks of one field: it goes when the user leaves that field.
        QObject::connect(qApp, &QApplication::focusChanged, notice, [notice](QWidget *old, QWidget *) {
            // The "field" property holds the edit last told about, so leaving any other field
            // keeps the notice shown.
            if (old && old == notice->property("field").value<QObject *>())
                notice->hide();
        });
    }
    notice->setProperty("field", QVariant::fromValue<QObject *>(edit));
    notice->setText(text);
    notice->adjustSize();
    // The notice sits just below the edit, moves left to stay inside the window, and goes above
    // the edit when it would run past the bottom.
    QPoint at = edit->mapTo(window, QPoint(0, edit->height() + 1));
    at.setX(std::max(0, std::min(at.x(), window->width() - notice->width())));
    if (at.y() + notice->height() > window->height())
        at.setY(edit->mapTo(window, QPoint(0, 0)).y() - notice->height() - 1);
    notice->move(at);
    notice->raise();
    notice->show();
    // Each notice restarts the timer, and longer text stays longer: 20 characters give 5000 + 40 ×
    // 20 = 5800 ms.
    notice->findChild<QTimer *>(QStringLiteral("fieldNoticeTimer"))->start(5000 + 40 * int(text.size()));
}

void popupEditMenu(QLineEdit *edit, const QPoint &globalPos, const std::function<void()> &paste)
{
    QMenu *menu = edit->createStandardContextMenu();
    // popup() does not block, and the menu deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The paste entry: its text is the edit's own "&Paste" and its key.
    const QString pasteText = QCoreApplication::translate("QLineEdit", "&Paste");
    for (QAction *a : menu->actions())
        if (a->objectName() == QLatin1String("edit-paste") || a->text().section(QLatin1Char('\t'), 0, 0) == pasteText) {
            QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
            QObject::connect(a, &QAction::triggered, edit, paste);
        }
    menu->popup(globalPos);
}

qsizetype characterCount(QStringView text)
{
    qsizetype n = 0;
    // A valid surrogate pair counts once, so "a" plus one pair gives 2 for 3 QChars; a lone
    // surrogate counts as one.
    for (qsizetype i = 0; i < text.size(); ++i, ++n)
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    return n;
}
