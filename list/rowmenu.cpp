/*
 * Builds one context menu for the conversion list and sets which commands are enabled just before
 * each showing. Each command is a QAction owned by this object. Triggering an action re-emits one
 * of this object's signals, so callers connect to those signals rather than to the actions.
 */
#include "rowmenu.h"

#include "batchjob.h"
#include "qinitctrlstyle.h"
#include "qzvmenu.h"

#include <QAction>

// The menu is parented to the given widget rather than to this object, so the widget's lifetime
// decides the menu's.
RowMenu::RowMenu(QWidget *parent)
    : QObject(parent)
    , m_menu(new QZVMenu(parent))
{
    QInitCtrlStyle::InitZvMenu(m_menu);
    // Play is a command of the row's own button, never of the menu.
    m_actPlay = addCommand(tr("Play"), &RowMenu::playChosen);
    m_actConvert = addCommand(tr("Convert"), &RowMenu::convertChosen);
    m_actRename = addCommand(tr("Rename"), &RowMenu::renameChosen);
    m_actOpenFile = addCommand(tr("Open File"), &RowMenu::openFileChosen);
    m_actDelete = addCommand(tr("&Delete"), &RowMenu::deleteChosen);
    m_actDeleteAll = addCommand(tr("Delete All"), &RowMenu::deleteAllChosen);
    m_actImport = addCommand(tr("Import"), &RowMenu::importChosen);
    m_actClearInvalid = addCommand(tr("Clear invalid files"), &RowMenu::clearInvalidChosen);
    m_menu->addAction(m_actConvert);
    m_menu->addAction(m_actRename);
    m_menu->addSeparator();
    m_menu->addAction(m_actOpenFile);
    m_menu->addAction(m_actDelete);
    m_menu->addAction(m_actDeleteAll);
    m_menu->addSeparator();
    m_menu->addAction(m_actImport);
    m_menu->addAction(m_actClearInvalid);
}

QAction *RowMenu::addCommand(const QString &text, void (RowMenu::*chosen)())
{
    auto *action = new QAction(text, this);
    // This connects a signal to a signal: triggering the action emits the chosen RowMenu signal,
    // and the action's checked flag is dropped.
    connect(action, &QAction::triggered, this, chosen);
    return action;
}

void RowMenu::popupForRow(int state, bool converting, const QPoint &at)
{
    // Done rows count as idle alongside waiting ones, so a finished row can be converted again or
    // renamed.
    const bool idle = state == BarIdle || state == BarDone;
    m_actConvert->setEnabled(idle);
    m_actRename->setEnabled(idle);
    m_actPlay->setEnabled(idle);
    m_actOpenFile->setEnabled(true);
    if (idle) {
        m_actDelete->setEnabled(true);
        m_actDeleteAll->setEnabled(true);
    }
    m_actImport->setEnabled(true);
    m_actClearInvalid->setEnabled(true);
    // A running batch outranks the row's own state: whatever that state is, the commands that
    // change the list's contents are switched off here.
    if (converting) {
        m_actImport->setEnabled(false);
        m_actDelete->setEnabled(false);
        m_actDeleteAll->setEnabled(false);
        m_actClearInvalid->setEnabled(false);
    }
    m_menu->popup(at);
}

void RowMenu::popupForList(const QPoint &at)
{
    // The five commands that need a row are switched off, while the two that act on the whole list
    // stay available.
    for (QAction *onRow : {m_actPlay, m_actConvert, m_actRename, m_actOpenFile, m_actDelete})
        onRow->setEnabled(false);
    m_actDeleteAll->setEnabled(true);
    m_actClearInvalid->setEnabled(true);
    m_menu->popup(at);
}
