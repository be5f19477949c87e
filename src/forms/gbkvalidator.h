#pragma once

#include <QClipboard>
#include <QValidator>
#include <functional>

class QInputMethodEvent;
class QLineEdit;
class QPoint;

// Limits an edit to what its table field holds: at most `maxBytes` bytes of
// GBK, and only characters GBK has.  Input past the limit keeps what fits:
// the characters typed or pasted last (before the cursor) are dropped whole
// from their end until the text fits, as an edit with a length limit does.
//
// A validator whose parent is the edit also takes the edit's pastes (by key,
// through its menu and, where the system has a selection, by the middle
// button) and an input method's text, and inserts only the part that fits,
// so the paste stays in the edit's undo history (a text the validator cuts
// replaces it).  Whenever something is left out, the field says so beside
// itself: how much it holds and how many characters did not go in.
class GbkLengthValidator : public QValidator {
    Q_OBJECT
public:
    explicit GbkLengthValidator(int maxBytes, QObject *parent = nullptr);

    int maxBytes() const { return m_maxBytes; }
    State validate(QString &input, int &pos) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pasteWhatFits(QLineEdit *edit, QClipboard::Mode mode) const;
    void commitWhatFits(QLineEdit *edit, QInputMethodEvent *event) const;
    // How many characters of `text` fit after `rest` (the edit's text
    // without what the input replaces).
    qsizetype fittingLength(const QLineEdit *edit, const QString &rest, const QString &text) const;
    void tell(QLineEdit *edit, qsizetype dropped) const;
    int m_maxBytes;
};

// Gives the edit a GBK byte limit (its character limit is set to the same
// number, which is never tighter).
void limitGbkBytes(QLineEdit *edit, int maxBytes);

// The one notice of a field that keeps only part of what arrives, or none of
// it: a label named "fieldNotice" on the edit's window, just below the edit,
// saying what the edit takes (`rule`) and, when `dropped` is above 0, how
// many characters did not go in.  It stays a few seconds, whatever the
// pointer and the focus do meanwhile.
void tellFieldRule(QLineEdit *edit, const QString &rule, qsizetype dropped = 0);

// Shows the edit's own context menu at `globalPos` with its paste entry
// running `paste` instead of the edit's own.
void popupEditMenu(QLineEdit *edit, const QPoint &globalPos, const std::function<void()> &paste);

// The number of characters of a text, a character outside the basic plane
// counted once.
qsizetype characterCount(QStringView text);
