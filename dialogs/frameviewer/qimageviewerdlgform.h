/*
 * Creates the dialog's single QZVImageViewer child at a starting rectangle that the dialog's
 * placing code replaces, and sets the form title through translation.
 */
#pragma once

#include "formparts.h"
#include "qzvimageviewer.h"

namespace Ui {

class QImageViewerDlg
{
public:
    ::QZVImageViewer *m_imageViewer = nullptr;

    void setupUi(QWidget *form)
    {
        form->setObjectName(QStringLiteral("QImageViewerDlg"));
        form->resize(872, 545);
        m_imageViewer = formChild<::QZVImageViewer>(form, "m_imageViewer", {80, 60, 721, 361});
        form->setWindowTitle(QCoreApplication::translate("QImageViewerDlg", "Dialog"));
    }
};

} // namespace Ui
