/*
 * Defines the logging category under which the platform code logs.
 */
#include "platformlog.h"

Q_LOGGING_CATEGORY(lcPlatform, "glintora.platform")
