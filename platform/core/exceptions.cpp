/*
 * Gives the fixed-message exceptions their PlatformText default wording and raises the silent
 * abort.
 */
#include "platform/core/exceptions.h"

EReadError::EReadError() : EStreamError(PlatformText::ReadError) {}
EWriteError::EWriteError() : EStreamError(PlatformText::WriteError) {}
EAbort::EAbort() : Exception(PlatformText::OperationAborted) {}
EAbstractError::EAbstractError() : Exception(PlatformText::AbstractError) {}

void Abort() { throw EAbort(); }
