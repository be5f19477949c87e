#pragma once

#include <QString>
#include <functional>

class QLineEdit;
class QWidget;

// Figure edits: widget pieces of the entry windows.

// What a figure edit takes: at most `digits` digits before the point (a
// whole figure: in all) and `decimals` after it; with no decimals, no point.
struct FigureShape {
    int digits = 0;
    int decimals = 0;
};

// Limits what reaches the edit to a figure of `shape`: digits, and with
// decimals one ".".  Keys, pastes (by key, menu or middle button) and an
// input method's text that would not leave a figure of that shape (a letter,
// a "-", a second ".", one digit too many) are refused whole and visibly:
// the edit signals inputRejected() and a tip beside it says what it takes;
// the text stays as it was.  No input method composes inside the edit.
// `judge` (when given) runs once the user leaves the edit after changing it;
// a page tells there of a text that does not read as a number.
void makeFigureEdit(QLineEdit *edit, FigureShape shape, std::function<void()> judge = {});
// Runs now the judgement of every figure edit of `window` the user has
// typed into and not yet left (a save started by a key leaves no edit).
void settleFigures(QWidget *window);
// Whether `text` is a figure of `shape` or the beginning of one (empty
// included): ASCII digits and at most one point, within the shape.
bool fitsFigure(const QString &text, FigureShape shape);
// The digits of a figure's text before its point (all of them without one).
int digitsBeforePoint(const QString &text);
// The digits after its point.
int digitsAfterPoint(const QString &text);
// The number of a figure's text; empty or unreadable counts 0.
double figureValue(const QString &text);
// A number as a figure shows it ("0.3" for 0.1 + 0.2).
QString figureText(double value);
