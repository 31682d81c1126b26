/*
 * Defines every global declared in process_state.h and gives each its starting value; the header
 * explains why each one is process-wide.
 */
#include "geometry/process_state.h"

#include "geometry/file_header.h"

TScaleSetting* CurrentScale = nullptr;
TProgressHook* ProgressHook = nullptr;
TpwFileHeader CurrentFileHeader;
TMapper* CurrentMapper = nullptr;
bool SaveAborted = false;
TRecordList* PasteMap = nullptr;
std::int32_t AppID = 0;
std::uint16_t VersionWord = 0x1000;
Byte ActiveHandle = 0;
Word LineTolerance = 8;
std::uint64_t PositionEpoch = 1;
int OpenPositionScopes = 0;
LongWord LastObjectSerial = 0;
thread_local int AttachedDepth = 0;

std::uint64_t ZOrderEpoch = 1;

std::uint64_t IndexEpoch = 1;
// One flag for each value a 16-bit tag can take, all free at start, so every value LastIndexTag
// reaches has a slot.
std::vector<bool> IndexTagsTaken(0x10000, false);
std::uint16_t LastIndexTag = 0;
