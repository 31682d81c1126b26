/*
 * Tests the binary records that point objects write and read through ReadWrite in save, load,
 * copy, paste and link modes. Each test builds a Scene, writes objects into a TMemoryStream or
 * hand-builds a record, then checks the bytes or reads them back into a fresh object. A
 * FormatVersion object living on the stack decides which layout a load expects. Loading a slave
 * only records a pending link (ofLinkPending); a later ReadWrite(nullptr, smLink) or smLinkPaste
 * finds the master by the stored tool ID and number. The last test covers the length-prefixed
 * StreamString helper.
 */
#include "objects/object_records.h"

#include <gtest/gtest.h>

#include <vector>

#include "document/drawing_file.h"
#include "objects/point_object.h"
#include "objects/scene.h"
#include "platform/core/exceptions.h"

namespace {

// Returns the stream's bytes so a whole record can be compared against an expected vector in one
// EXPECT_EQ.
std::vector<Byte> Bytes(TMemoryStream& s) { return s.Bytes(); }

TEST(ObjectRecords, PointRecordHoldsToolIdNumberFlagsPositionAndAngle) {
  Scene scene;
  ASSERT_EQ(scene.points->ToolID(), 2);
  // The X of 0x01020304 and the Y of -2 are chosen so that their little-endian byte order and sign
  // extension show plainly in the record below.
  auto* obj = static_cast<TPointObj*>(scene.points->CreateObjectAt({0x01020304, -2}));
  // Rotation must be enabled on the generator before SetAngle; without goRotation the stored angle
  // stays 0.
  scene.points->Generator()->SetOptions({goRotation});
  obj->SetAngle(1.0);
  // Selection, mark and handle flags are set on purpose: the expected record shows none of them is
  // written.
  scene.module->MarkObject(obj);
  obj->ShowHandles(true);
  ASSERT_TRUE(obj->HasFlag(ofSelected | ofMarked | ofHandles));

  TMemoryStream s;
  obj->ReadWrite(&s, smSave);
  // Tool ID 2 and number 1 as two-byte words, the flag word, X and Y as four-byte little-endian
  // integers, then the angle of 1.0 rad stored as 1000.
  EXPECT_EQ(Bytes(s), (std::vector<Byte>{2, 0, 1, 0,                // tool ID, number
                                         0x01, 0x00,                // only ofVisible survives
                                         4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF,
                                         0xE8, 0x03}));             // 1000 milliradians
}

TEST(ObjectRecords, SlaveLinkStoresToolIdNumberAndOffset) {
  Scene scene;
  TpwObject* master = scene.points->CreateObjectAt({100, 100});
  master->SetID(7);
  auto* slave = static_cast<TPointObj*>(scene.points->NewObject());
  slave->SetMaster(master);
  slave->SetPosition({97, 105});
  TMemoryStream s;
  slave->ReadWrite(&s, smSave);
  const std::vector<Byte> bytes = Bytes(s);
  ASSERT_EQ(bytes.size(), 16u);
  // After tool ID, number and flags, bytes 6 to 13 hold the link: the master's tool ID 2, its
  // number 7, then the slave's offset from (100, 100) to (97, 105), dx -3 and dy 5, as two-byte
  // values.
  EXPECT_EQ(std::vector<Byte>(bytes.begin() + 6, bytes.begin() + 14),
            (std::vector<Byte>{0x02, 0x00, 0x07, 0x00, 0xFD, 0xFF, 0x05, 0x00}));
  // Byte 4 is the low byte of the flag word, which follows the two-byte tool ID and number.
  EXPECT_EQ(bytes[4] & 0x10, 0x10) << "ofSlave is kept";
  delete slave;
}

TEST(ObjectRecords, ReadingThenLinkingFindsTheMaster) {
  Scene scene;
  TpwObject* master = scene.points->CreateObjectAt({100, 100});
  auto* slave = static_cast<TPointObj*>(scene.points->NewObject());
  slave->SetMaster(master);
  TMemoryStream s;
  slave->ReadWrite(&s, smSave);

  // Loads read whichever layout is current while this object lives, so it must match the layout
  // the save wrote.
  FormatVersion current(CurrentFileFormat);
  auto* copy = static_cast<TPointObj*>(scene.points->NewObject());
  // Skips the two-byte tool ID; load mode starts at the number, because the tool ID is consumed by
  // whoever dispatches the record.
  s.SetPosition(2);  // the layer reads the tool ID
  copy->ReadWrite(&s, smLoad);
  EXPECT_EQ(s.Remaining(), 0);
  // Loading alone stores the link but leaves Master null until the link pass runs.
  EXPECT_TRUE(copy->HasFlag(ofLinkPending));
  EXPECT_EQ(copy->Master(), nullptr);
  copy->ReadWrite(nullptr, smLink);
  EXPECT_FALSE(copy->HasFlag(ofLinkPending));
  EXPECT_EQ(copy->Master(), master);
  // The saved offset is applied to the master's X of 100, giving 110.
  EXPECT_EQ(copy->GetX(), 110);
  delete copy;
  delete slave;
}

TEST(ObjectRecords, OlderFormatsReadTheirOwnLayouts) {
  Scene scene;
  auto* obj = static_cast<TPointObj*>(scene.points->NewObject());
  struct Row {
    Integer version;
    // The bytes following the tool ID, in the layout of the given version.
    std::vector<Byte> record;  // after the tool ID
    Word id;
    Integer x;
    SmallInt angle;
  };
  const std::vector<Row> rows = {
      // 0x2001: four-byte number, no angle.
      {0x2001, {5, 0, 0, 0, 1, 0, 10, 0, 0, 0, 20, 0, 0, 0}, 5, 10, 0},
      // 0x1FFF: four more bytes behind the position, skipped.
      {0x1FFF, {6, 0, 0, 0, 1, 0, 11, 0, 0, 0, 21, 0, 0, 0, 9, 9, 9, 9}, 6, 11, 0},
      // current: two-byte number and the angle.
      {0x4201, {7, 0, 1, 0, 12, 0, 0, 0, 22, 0, 0, 0, 100, 0}, 7, 12, 100},
  };
  for (const Row& row : rows) {
    // Scoped to one iteration, so each row is loaded under its own version and the version ends
    // with the row.
    FormatVersion version(row.version);
    TMemoryStream s;
    s.WriteBuffer(row.record.data(), static_cast<Int64>(row.record.size()));
    s.SetPosition(0);
    // Resets the angle so a row whose layout has no angle field reads 0 rather than whatever the
    // previous row left.
    obj->SetAngleRaw(0);
    obj->ReadWrite(&s, smLoad);
    // Zero bytes left shows each layout consumes exactly its record, including the four skipped
    // bytes of the 0x1FFF row.
    EXPECT_EQ(s.Remaining(), 0) << std::hex << row.version;
    EXPECT_EQ(obj->ID(), row.id);
    EXPECT_EQ(obj->GetX(), row.x);
    EXPECT_EQ(obj->GetAngleRaw(), row.angle);
  }
  delete obj;
}

TEST(ObjectRecords, TruncatedRecordRaisesTheReadError) {
  Scene scene;
  FormatVersion current(CurrentFileFormat);
  TpwObject* obj = scene.points->NewObject();
  TMemoryStream s;
  // Number 1, flags 1 and X 5, but no Y and no angle, so the load runs out of data partway through
  // the record.
  s.WriteWord(1);
  s.WriteWord(0x0001);
  s.WriteInteger(5);
  s.SetPosition(0);
  EXPECT_THROW(obj->ReadWrite(&s, smLoad), EReadError);
  delete obj;
}

TEST(ObjectRecords, LinksThatWouldCloseARingStayUnresolved) {
  Scene scene;
  TpwObject* a = scene.points->CreateObjectAt({0, 0});
  TpwObject* b = scene.points->CreateObjectAt({0, 0});
  // Each names the other as its master, as a damaged file can.
  for (auto [obj, other] : {std::pair{a, b}, std::pair{b, a}}) {
    TMemoryStream s;
    s.WriteWord(obj->ID());
    s.WriteWord(ofVisible | ofSlave);
    s.WriteWord(scene.points->ToolID());
    s.WriteWord(other->ID());
    s.WriteSmallInt(1);
    s.WriteSmallInt(1);
    s.WriteSmallInt(0);
    s.SetPosition(0);
    FormatVersion current(CurrentFileFormat);
    obj->ReadWrite(&s, smLoad);
  }
  a->ReadWrite(nullptr, smLink);
  b->ReadWrite(nullptr, smLink);
  // Exactly one link is refused. The refused object counts its offset from 0, giving X 1; the
  // other takes that X plus 1, giving 2, so the sum is 3.
  EXPECT_TRUE((a->Master() == nullptr) != (b->Master() == nullptr)) << "one of the two links is refused";
  EXPECT_EQ(a->GetX() + b->GetX(), 3) << "positions stay finite: the refused link counts from 0";
}

TEST(ObjectRecords, PastedSlavesLinkThroughThePasteMapOrDisappear) {
  Scene scene;
  TpwObject* master = scene.points->CreateObjectAt({50, 50});
  auto* slave = static_cast<TPointObj*>(scene.points->NewObject());
  slave->SetMaster(master);
  master->SetID(40);  // the number the master had when it was copied
  TMemoryStream copied;
  // Copy mode writes the master's number as it was at copy time, here 40.
  slave->ReadWrite(&copied, smCopy);

  auto paste = [&](bool withMap) {
    TRecordList map(sizeof(TPasteEntry));
    // Maps tool ID and the copied number 40 to the master's current number.
    const TPasteEntry entry{scene.points->ToolID(), 40, master->ID()};
    map.Add(&entry);
    master->SetID(1);  // the pasted master's new number
    // PasteMap is a global read by the smLinkPaste pass; it is reset afterwards so no later code
    // sees the destroyed local map.
    PasteMap = withMap ? &map : nullptr;
    auto* pasted = static_cast<TPointObj*>(scene.points->NewObject());
    copied.SetPosition(2);
    pasted->ReadWrite(&copied, smPaste);
    pasted->ReadWrite(nullptr, smLinkPaste);
    PasteMap = nullptr;
    return pasted;
  };
  master->SetID(1);
  TPointObj* linked = paste(true);
  EXPECT_EQ(linked->Master(), master);
  EXPECT_FALSE(linked->HasFlag(ofDeleted));
  TPointObj* orphan = paste(false);
  // Without a map the copied number cannot be resolved, so the pasted slave is marked deleted
  // instead of being linked.
  EXPECT_TRUE(orphan->HasFlag(ofDeleted));
  delete linked;
  delete orphan;
  delete slave;
}

TEST(ObjectRecords, StringsAndBuffersFollowTheModes) {
  TMemoryStream s;
  std::optional<std::string> name = std::string("Pipes");
  std::optional<std::string> empty = std::string();
  std::optional<std::string> none;
  TpwObject::StreamString(s, name, smSave);
  TpwObject::StreamString(s, empty, smSave);
  TpwObject::StreamString(s, none, smSave);
  // A four-byte length and then the characters; an empty and an absent string both write just a
  // zero length.
  EXPECT_EQ(Bytes(s), (std::vector<Byte>{5, 0, 0, 0, 'P', 'i', 'p', 'e', 's', 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  s.SetPosition(0);
  std::optional<std::string> a, b = std::string("kept"), c;
  TpwObject::StreamString(s, a, smLoad);
  TpwObject::StreamString(s, b, smLoad);
  TpwObject::StreamString(s, c, smLoad);
  EXPECT_EQ(a, std::string("Pipes"));
  // Load treats length 0 as nothing to read, so b keeps its text and c stays without a value.
  EXPECT_EQ(b, std::string("kept")) << "length 0 leaves the string alone";
  EXPECT_FALSE(c.has_value());
  EXPECT_EQ(s.Remaining(), 0);

  TMemoryStream bad;
  // A length of 1000 with no characters behind it must raise EReadError rather than produce a
  // short string.
  bad.WriteInteger(1000);
  bad.SetPosition(0);
  EXPECT_THROW(TpwObject::StreamString(bad, a, smLoad), EReadError);
}

}  // namespace
