#pragma once

#include <QObject>
#include <QPoint>

class QAction;
class QWidget;
class QZVMenu;

// The list's context menu: the commands on the row it is shown for, or on the list as a
// whole, each offered only where it can act.
class RowMenu : public QObject
{
    Q_OBJECT

public:
    explicit RowMenu(QWidget *parent);

    QZVMenu *menu() const { return m_menu; }
    // For a row in state (a ConvertBarState); during a batch nothing that changes the
    // list is offered.
    void popupForRow(int state, bool converting, const QPoint &at);
    // No row lies under the cursor: nothing that acts on one is offered.
    void popupForList(const QPoint &at);

signals:
    void playChosen();
    void convertChosen();
    void renameChosen();
    void openFileChosen();
    void deleteChosen();
    void deleteAllChosen();
    void importChosen();
    void clearInvalidChosen();

private:
    QAction *addCommand(const QString &text, void (RowMenu::*chosen)());

    QZVMenu *m_menu = nullptr;
    QAction *m_actPlay = nullptr;
    QAction *m_actConvert = nullptr;
    QAction *m_actRename = nullptr;
    QAction *m_actOpenFile = nullptr;
    QAction *m_actDelete = nullptr;
    QAction *m_actDeleteAll = nullptr;
    QAction *m_actImport = nullptr;
    QAction *m_actClearInvalid = nullptr;
};
