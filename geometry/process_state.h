#pragma once

// The process-wide state of the kit, in one place. Every global the kit keeps is declared here;
// all of it belongs to the GUI thread and assumes that one drawing is read at a time.

#include <cstdint>

class TScaleSetting;
class TProgressHook;
struct TpwFileHeader;
class TMapper;
class TRecordList;

// The scale setting every object draws and measures through. The drawing box about to paint or
// route input makes its own setting current; nil until a box has loaded.
extern TScaleSetting* CurrentScale;

// The observer of long stream operations; nil unless the application installs one.
extern TProgressHook* ProgressHook;

// The header of the stream being read, or the one last prepared for writing; every version test
// reads it.
extern TpwFileHeader CurrentFileHeader;

// The tool-ID translation in force during a guarded load; nil otherwise.
extern TMapper* CurrentMapper;

// Set by the application (for instance from its progress observer) to cut a save or a print
// short; the kit only reads it.
extern bool SaveAborted;

// The paste translation list while a paste is in progress; nil otherwise.
extern TRecordList* PasteMap;

// The identity of the running application that drawing files carry.
extern std::int32_t AppID;
extern std::uint16_t VersionWord;
