#pragma once

#include <QString>
#include <QtGlobal>

// Where the application's folders are, plus two small file helpers. Static only.
class QIAnyUtil
{
public:
    static QString getApplicationDirPath();
    static QString getResourcePath();
    // Our own folders, made when missing; named even when they cannot be made, so that
    // nothing is ever written into or deleted from the shared folder above them.
    static QString getAppDataPath();
    static QString getDocumentPath();
    // The output folder when none is chosen: documents + "/Converted/".
    static QString getDefaultConvertPath();
    static QString getTempSavePath();
    static QString dndTmpPath();

    // Makes the folder and the missing folders above it. 0 when it is there, else the
    // system's error for the first folder that could not be made: a read-only home says
    // so, not that the last folder's parent is missing.
    static int makePath(const QString &path);

    static QString size2String(quint64 size);
    static bool removeFolderContent(const QString &folderPath);

    static QString getRestorePassWord();
    static void setRestorePassWord(QString text);

private:
    static QString parentOfApplicationDir();

    static QString s_appPath;
    static QString s_resourcePath;
    static QString s_restorPassword;
    static bool s_appPathFilled;
    static bool s_resourcePathFilled;
};
