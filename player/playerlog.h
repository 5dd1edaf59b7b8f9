/*
 * Declares lcPlayer, the logging category for the player's warnings and notices.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPlayer)
