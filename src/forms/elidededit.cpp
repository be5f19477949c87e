/*
 * A line edit that, while it has no focus, paints its text cut with an ellipsis at the right to
 * fit, and keeps the full text as its tooltip. With focus, or when the text fits, QLineEdit paints
 * as usual.
 */
#include "elidededit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

ElidedLineEdit::ElidedLineEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this](const QString &t) { setToolTip(t); });
}

QRect ElidedLineEdit::textRect() const
{
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QMargins m = textMargins();
    // QLineEdit's own inner margin beside the frame.
    return style()
        ->subElementRect(QStyle::SE_LineEditContents, &opt, this)
        .adjusted(m.left() + 2, m.top(), -m.right() - 2, -m.bottom());
}

QString ElidedLineEdit::shownText() const
{
    if (hasFocus())
        return text();
    // The available width is the style's contents rect less the text margins and 2 pixels on each
    // side.
    return fontMetrics().elidedText(text(), Qt::ElideRight, textRect().width());
}

void ElidedLineEdit::paintEvent(QPaintEvent *e)
{
    const QString shown = shownText();
    // Only cut text needs custom painting: the frame is drawn first, then the shortened text, with
    // no cursor or selection.
    if (shown == text()) {
        QLineEdit::paintEvent(e);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}
