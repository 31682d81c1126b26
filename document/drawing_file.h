#pragma once

// The container of drawing files: the 8-byte header with the format version and the writing
// application's identity, the version tests every reader makes, and the lookup of creators by
// the tool IDs and names that files record.

#include <string>

#include "geometry/file_header.h"
#include "geometry/process_state.h"
#include "platform/core/classes.h"
#include "platform/core/streams.h"

class TpwCreator;
class TCreatorHost;

// CurrentFileHeader := the header of a file written now by this application.
void ResetFileHeader();
void WriteFileHeader(TStream& Stream, const TpwFileHeader& Header);
// Reads 8 bytes; a stream shorter than that raises EReadError.
void ReadFileHeader(TStream& Stream, TpwFileHeader& Header);
// Files older than 0x2004 have no header; readers assume this one and start at offset 0.
TpwFileHeader AssumedOldHeader();

// The creator a tool ID names: non-negative IDs are component indices, negative ones are matched
// against the creators' own tool IDs from the last component to the first.
TpwCreator* FindCreator(TComponent* Owner, SmallInt ID);
// The same creator as the floors below the tools see it.
TCreatorHost* FindCreatorHost(TComponent* Owner, SmallInt ID);
// The tool ID of the owner's creator of that name (ignoring case), 2147483647 when there is none.
Integer ToolIDByName(TComponent* Owner, const std::string& Name);
inline constexpr Integer NoToolID = 2147483647;
