/*
 * Gives a group box dark grey, normal-weight text and a rounded, light grey bordered frame with
 * its title at the top left.
 */
#include "preferencegroup.h"

#include "qinitctrlstyle.h"

#include <QGroupBox>

void stylePreferenceGroup(QGroupBox *group)
{
    const QColor text(53, 53, 53);
    QInitCtrlStyle::InitPalette(group, QPalette::WindowText, text);
    QInitCtrlStyle::InitFont(group, 12);
    QFont font = group->font();
    font.setWeight(QFont::Normal);
    group->setFont(font);
    // The first arg fills %1 and %2 with the two colours, leaving %3 for the 5px title offset.
    group->setStyleSheet(
        QStringLiteral("QGroupBox{border:1px solid %1; border-radius:5px;margin-top:2ex;}"
                       "QGroupBox::title {color: %2;subcontrol-origin: margin;subcontrol-position: top left;"
                       "left:%3px;padding:0px;}")
            .arg(QColor(214, 214, 214).name(), text.name())
            .arg(5));
}
