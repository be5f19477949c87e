#include "figureedit.h"

#include "db/value.h"
#include "forms/gbkvalidator.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

// Watches one figure edit: lets in only what leaves a figure of its shape,
// and judges what the user changed when he leaves the edit.
class FigureKeys : public QObject {
public:
    FigureKeys(QLineEdit *edit, FigureShape shape, std::function<void()> judge)
        : QObject(edit), m_edit(edit), m_shape(shape), m_judge(std::move(judge))
    {
        setObjectName(QStringLiteral("figureKeys"));
        edit->installEventFilter(this);
        edit->setInputMethodHints(edit->inputMethodHints()
                                  | (shape.decimals > 0 ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly));
        // Digits need no composing: the keys reach the edit themselves.
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit->setAcceptDrops(false);
        // Pointed at, the edit says what it takes.
        edit->setToolTip(rule());
        // A length limit of the edit's own refuses like ours.
        QObject::connect(edit, &QLineEdit::inputRejected, this, [this] { tell(); });
        QObject::connect(edit, &QLineEdit::editingFinished, this, [this] { settle(); });
    }

    // Judges the text the user left, once.
    void settle()
    {
        if (!m_edit->isModified())
            return;
        m_edit->setModified(false);
        if (m_judge)
            m_judge();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_edit)
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::ReadOnlyChange) // the edit switches composing back on
            m_edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        if (m_edit->isReadOnly())
            return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->matches(QKeySequence::Paste)) {
                paste(QClipboard::Clipboard);
                return true;
            }
            const QString text = key->text();
            // Keys that type nothing (moves, shortcuts) and backspace pass.
            if (text.isEmpty() || !text.at(0).isPrint() || (key->modifiers() & Qt::ControlModifier))
                return false;
            if (fits(text))
                return false;
            refuse(0);
            return true;
        }
        case QEvent::ContextMenu:
            popupEditMenu(m_edit, static_cast<QContextMenuEvent *>(event)->globalPos(),
                          [this] { paste(QClipboard::Clipboard); });
            return true;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton
                && QGuiApplication::clipboard()->supportsSelection()) {
                m_edit->deselect();
                paste(QClipboard::Selection);
                return true;
            }
            return false;
        case QEvent::InputMethod: {
            // Should an input method send its text all the same (full-width
            // digits, "。" for the point), it goes in as the figure's own
            // characters or not at all; nothing is composed in the edit.
            auto *im = static_cast<QInputMethodEvent *>(event);
            if (!im->commitString().isEmpty())
                offer(plain(im->commitString()));
            return true;
        }
        default: return QObject::eventFilter(watched, event);
        }
    }

private:
    static QString plain(const QString &typed)
    {
        QString out;
        for (QChar c : typed) {
            if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
                out += QChar(u'0' + (c.unicode() - 0xFF10));
            else if (c == QChar(0x3002) || c == QChar(0xFF0E))
                out += QLatin1Char('.');
            else
                out += c;
        }
        return out;
    }

    // The edit's text with `typed` in place of its selection (or at the
    // cursor) is still a figure of the shape, or the beginning of one.
    bool fits(const QString &typed) const
    {
        QString text = m_edit->text();
        int at = m_edit->cursorPosition();
        if (m_edit->hasSelectedText()) {
            at = m_edit->selectionStart();
            text.remove(at, m_edit->selectedText().size());
        }
        text.insert(at, typed);
        return text.size() <= m_edit->maxLength() && fitsFigure(text, m_shape);
    }

    // Text arriving whole goes in whole, as one step the edit can undo, or
    // not at all.
    void offer(const QString &text)
    {
        if (fits(text))
            m_edit->insert(text);
        else
            refuse(characterCount(text));
    }

    void paste(QClipboard::Mode mode)
    {
        // A figure copied from a table comes with blanks or a line end.
        const QString clip = plain(QGuiApplication::clipboard()->text(mode)).trimmed();
        if (!clip.isEmpty() || m_edit->hasSelectedText())
            offer(clip);
    }

    void refuse(qsizetype dropped)
    {
        m_dropped = dropped;
        emit m_edit->inputRejected();
        m_dropped = 0;
    }

    QString rule() const
    {
        return m_shape.decimals > 0 ? QStringLiteral("此处只能输入数字和一个小数点，小数点前最多%1位，小数点后最多%2位")
                                          .arg(m_shape.digits)
                                          .arg(m_shape.decimals)
                                    : QStringLiteral("此处只能输入数字，最多%1位").arg(m_shape.digits);
    }

    void tell() const { tellFieldRule(m_edit, rule(), m_dropped); }

    QLineEdit *m_edit;
    FigureShape m_shape;
    std::function<void()> m_judge;
    qsizetype m_dropped = 0;
};

} // namespace

void makeFigureEdit(QLineEdit *edit, FigureShape shape, std::function<void()> judge)
{
    new FigureKeys(edit, shape, std::move(judge));
}

void settleFigures(QWidget *window)
{
    for (QLineEdit *edit : window->findChildren<QLineEdit *>())
        for (QObject *child : edit->children())
            if (auto *keys = dynamic_cast<FigureKeys *>(child))
                keys->settle();
}

bool fitsFigure(const QString &text, FigureShape shape)
{
    int points = 0;
    for (QChar c : text) {
        if (c == QLatin1Char('.'))
            ++points;
        else if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    if (points > (shape.decimals > 0 ? 1 : 0))
        return false;
    return digitsBeforePoint(text) <= shape.digits && digitsAfterPoint(text) <= shape.decimals;
}

int digitsBeforePoint(const QString &text)
{
    int n = 0;
    for (QChar c : text) {
        if (c == QLatin1Char('.'))
            break;
        n += c >= QLatin1Char('0') && c <= QLatin1Char('9') ? 1 : 0;
    }
    return n;
}

int digitsAfterPoint(const QString &text)
{
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    int n = 0;
    if (point >= 0)
        for (QChar c : QStringView(text).mid(point + 1))
            n += c >= QLatin1Char('0') && c <= QLatin1Char('9') ? 1 : 0;
    return n;
}

double figureValue(const QString &text)
{
    double d = 0;
    return db::parseNumber(text, d) ? d : 0;
}

QString figureText(double value) { return db::formatNumber(value); }
