#pragma once

// The process-wide state of the kit, in one place: every global the kit keeps is declared here
// and defined in process_state.cpp. All of it belongs to the GUI thread and assumes that one
// drawing is read, one paint runs and one drag is under way at a time. Why each is global:
//
// - CurrentScale: objects draw and measure in the units of whichever box is painting or routing
//   input, and an object may be drawn by several boxes; it keeps no box of its own.
// - ProgressHook, SaveAborted: the application watches (and may cut short) long stream work deep
//   inside readers and writers that know nothing of the application.
// - CurrentFileHeader: every record tests the version of the stream being read; the header is
//   read once per file and would otherwise be handed down through every ReadWrite.
// - CurrentMapper, PasteMap: tool-ID and number translations that exist only while a guarded
//   load or a paste runs, read by records that resolve their master links.
// - AppID, VersionWord: the identity of the running program, one per process, which drawing
//   files carry.
// - ActiveHandle: the handle a hit test found, read by the one drag that follows it; only one
//   object is dragged by its handle at a time.
// - LineTolerance: the width of the probe line shapes are hit with; a setting of the select tool
//   that every line object reads.
// - PositionEpoch, OpenPositionScopes: while a walk over object lists runs, slave positions are
//   worked out once; any move anywhere makes every remembered position stale at once.
// - LastObjectSerial: object serial numbers are unique within the run, whichever document or
//   creator made the object.
// - AttachedDepth: how deep the current question about attached line ends has gone, to stop a
//   ring of attachments; per thread, since it counts a call chain.
// - ZOrderEpoch: an object list remembers whether it stands in z-order, which any generator's
//   z-order can undo; the generators of all documents count their changes in one place.
// - IndexEpoch, IndexTagsTaken, LastIndexTag: the object indexes of all layers of all documents
//   share them. A follower of an object may live in any layer, so a notice passed round once
//   stays passed only while no index anywhere has changed; and an object carries the tag of the
//   index that filed it, which must name one index in the whole run.

#include <cstdint>
#include <vector>

#include "platform/core/types.h"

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

// The handle a marked object's hit test found: 0 none, 9 the rotation handle.
extern Byte ActiveHandle;

// Half-size of the probe around a click that line shapes are tested with, doubled.
extern Word LineTolerance;

// Remembered slave positions are valid while a position scope is open and the epoch has not
// moved since they were worked out.
extern std::uint64_t PositionEpoch;
extern int OpenPositionScopes;

// The serial number of the object made last.
extern LongWord LastObjectSerial;

// The attached ends being asked for their position on this thread's call chain.
extern thread_local int AttachedDepth;

// Counts the changes of any generator's z-order.
extern std::uint64_t ZOrderEpoch;

// Counts the builds, filings, insertions and removals of every object index.
extern std::uint64_t IndexEpoch;
// The tags of the object indexes alive (0 is never handed out), and the tag handed out last.
extern std::vector<bool> IndexTagsTaken;
extern std::uint16_t LastIndexTag;
