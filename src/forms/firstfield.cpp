/*
 * Walks the window's focus chain, starting from the window, and returns the first descendant that
 * is enabled, visible within the window, reachable by Tab and takes typed text. takesText accepts
 * writable line, plain-text, rich-text and spin edits, and editable combos.
 */
#include "firstfield.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// Whether typed text goes into the control.
bool takesText(QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return !e->isReadOnly();
    if (auto *e = qobject_cast<QPlainTextEdit *>(w))
        return !e->isReadOnly();
    if (auto *e = qobject_cast<QTextEdit *>(w))
        return !e->isReadOnly();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->isEditable();
    if (auto *s = qobject_cast<QAbstractSpinBox *>(w))
        return !s->isReadOnly();
    return false;
}

} // namespace

QWidget *firstWritableField(QWidget *window)
{
    QWidget *w = window;
    // The guard ends the walk after 10000 steps in case the chain never comes back to the window.
    for (int guard = 0; guard < 10000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == window)
            return nullptr;
        if (!window->isAncestorOf(w) || !w->isEnabled() || !w->isVisibleTo(window)
            || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (takesText(w))
            return w;
    }
    return nullptr;
}
