#pragma once

class QWidget;

// The first control of the window, in its tab order, that takes typed text:
// an edit that is not read-only (or an editable combo), shown, enabled and
// taking the focus by Tab; a list, a box or a button does not.  Nullptr
// when there is none.
QWidget *firstWritableField(QWidget *window);
