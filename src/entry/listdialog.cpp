/*
 * Base behaviour of the list pages' add/edit dialogs: the mode is read back from the window
 * caption the list page set, a hidden line edit is the change marker, and saving, quitting and
 * Escape all end in leave(). save() runs inputEmpty, validate, store and afterStored in that
 * order, the derived dialog supplying each step. quit() asks about saving only when something was
 * entered and has changed. showEvent clears the marker before and after loading the fields, so
 * filling them counts as no change.
 */
#include "listdialog.h"

#include "forms/firstfield.h"
#include "recordpage.h"

#include "listpage.h"

#include "base/error.h"
#include "data/dm.h"
#include "db/dataset.h"
#include "db/error.h"
#include "forms/controls.h"
#include "platform/core/captions.h"
#include "platform/core/seams.h"
#include "platform/widgets/dispatch.h"
#include "shell/mainform.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

const QString kDeleteQuestion = QStringLiteral("是否删除该项目？!");

} // namespace

// ---------------------------------------------------------------------------
// ListDialog

ListDialog::ListDialog(const QString &objectName, const QString &listName, QWidget *parent, const QString &markerName)
    : QDialog(parent), m_listName(listName)
{
    setObjectName(objectName);
    // A tool window without border icons.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Hidden marker: any text in it means the entry was changed; markChanged writes "1" and leave
    // clears it.
    m_marker = new QLineEdit(this);
    m_marker->setObjectName(markerName);
    m_marker->hide();
}

// For list name X, a caption equal to ListPage::addCaption(X) gives Add and one equal to
// editCaption(X) gives Edit; any other caption gives None and save() stores nothing.
ListDialog::Mode ListDialog::mode() const
{
    const QString caption = windowTitle();
    if (caption == ListPage::addCaption(m_listName))
        return Mode::Add;
    if (caption == ListPage::editCaption(m_listName))
        return Mode::Edit;
    return Mode::None;
}

void ListDialog::markChanged() { m_marker->setText(QStringLiteral("1")); }

bool ListDialog::save()
{
    const Mode m = mode();
    if (m == Mode::None)
        return false;
    // Nothing entered: the dialog closes without storing and save reports false.
    if (inputEmpty(false)) {
        leave();
        return false;
    }
    // The checks report through fail(), which shows the message and moves focus to the field.
    validate();
    store(m);
    if (MainForm)
        MainForm->ShowMsg(platform::SavedMessage);
    afterStored(m);
    m_marker->clear();
    leave();
    return true;
}

void ListDialog::quit()
{
    // Asks only when there is input and either the marker is set or isUnchanged() says the fields
    // differ.
    if (!inputEmpty(true) && (!m_marker->text().isEmpty() || !isUnchanged())) {
        const int answer = platform::messageBox(this, changedQuestion(), platform::AttentionCaption,
                                                platform::Icon::Question, platform::Yes | platform::No);
        // A save whose checks fail shows its message and keeps the dialog
        // open on the failing field: the entry is not lost.
        if (answer == platform::Yes && save())
            return;
    }
    leave();
}

QHBoxLayout *ListDialog::makeButtonRow(QPushButton *&save, QPushButton *&quit)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    save = makeButton(this, QStringLiteral("Button1"), QStringLiteral("储存"), 80);
    quit = makeButton(this, QStringLiteral("Button2"), QStringLiteral("退出"), 80);
    row->addWidget(save);
    row->addWidget(quit);
    connect(save, &QPushButton::clicked, this, &ListDialog::saveClick);
    connect(quit, &QPushButton::clicked, this, &ListDialog::quitClick);
    return row;
}

void ListDialog::saveClick()
{
    platform::runHandler(this, [this] { save(); });
}

void ListDialog::quitClick()
{
    platform::runHandler(this, [this] { quit(); });
}

// Escape goes through the same question as "退出".
void ListDialog::reject() { quitClick(); }

// Ends with Accepted on every path, whether or not anything was stored.
void ListDialog::leave()
{
    m_marker->clear();
    done(QDialog::Accepted);
}

void ListDialog::fail(QWidget *focus, const QString &message) { refuseField(this, focus, message); }

// Edit loading is used only with an Edit caption and at least one row in the list; an Edit caption
// on an empty list loads as for Add.
void ListDialog::showEvent(QShowEvent *e)
{
    platform::runHandler(this, [this] {
        m_marker->clear();
        prepare();
        if (mode() == Mode::Edit && listPage() && listPage()->rowCount() > 0)
            loadForEdit();
        else
            loadForAdd();
        // Cleared again so what loading wrote into the fields is not taken as a change.
        m_marker->clear();
    });
    // What the user types at once goes into the first field he can write
    // (the order number before it is the list's).
    if (QWidget *first = firstWritableField(this))
        first->setFocus(Qt::OtherFocusReason);
    QDialog::showEvent(e);
}
