// Writes a starting corpus for every harness through the kit's own writers:
//   fuzz_seeds DIR   fills DIR/<harness>/ for each harness.

#include <filesystem>
#include <sstream>
#include <string>

#include "apps/pipes/epanet.h"
#include "fuzz/ductor_form.h"
#include "fuzz/layered_form.h"
#include "apps/labels/tagboard_form.h"
#include "surface/box_clipboard.h"
#include "geometry/record_list.h"
#include "objects/object_records.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/pictures.h"

namespace fs = std::filesystem;

namespace {

using fuzz::AnsweringDialogs;
using fuzz::FileBytes;

std::vector<Byte> Saved(const TGraphic& Graphic) {
  TMemoryStream stream;
  Graphic.SaveToStream(stream);
  return stream.Bytes();
}

void SampleBitmap(TBitmap& bitmap, Integer W, Integer H) {
  bitmap.SetSize(W, H);
  TCanvas* canvas = bitmap.Canvas();
  canvas->Brush()->SetColor(clRed);
  canvas->Ellipse(1, 1, W - 1, H - 1);
  canvas->MoveTo(0, H - 1);
  canvas->LineTo(W - 1, 0);
}

void Drawings(const std::string& Dir) {
  const std::string body = Dir + "/drawing_body", file = Dir + "/drawing_file", map = Dir + "/map_file";
  fs::create_directories(body);
  fs::create_directories(file);
  fs::create_directories(map);
  fuzz::DrawingForm form;
  ResetFileHeader();
  fuzz::WriteSeed(body, "empty", fuzz::Body(*form.module));
  form.DrawSample();
  fuzz::WriteSeed(body, "sample", fuzz::Body(*form.module));
  const std::string path = file + "/sample";
  form.module->SaveToFile(path);
  fuzz::WriteSeed(file, "sample", FileBytes(path));

  // A chain of slaves behind one master.
  form.module->Clear();
  TpwObject* master = form.node->CreateObjectAt({5, 5});
  for (int i = 0; i < 40; ++i) {
    TpwObject* slave = form.tag->CreateObjectAt({0, 0});
    slave->SetMaster(master);
    master = slave;
  }
  fuzz::WriteSeed(body, "chain", fuzz::Body(*form.module));
  form.module->SaveToFile(file + "/chain");

  // Pipes: a chain of two between three nodes and a free one.
  form.module->Clear();
  TpwObject* a = form.node->CreateObjectAt({10, 10});
  TpwObject* b = form.node->CreateObjectAt({120, 40});
  TpwObject* c = form.node->CreateObjectAt({60, 150});
  form.Line(a, b);
  form.Line(b, c);
  form.Line(nullptr, nullptr, {-30, 200}, {300, -20});
  fuzz::WriteSeed(body, "pipes", fuzz::Body(*form.module));
  form.module->SaveToFile(file + "/pipes");

  // A pipe whose end names an object the drawing lacks. Two nodes on one spot differ in their
  // numbers alone, so the bytes that change when the end moves from one to the other are the
  // end's link; overwritten, it names no object.
  TpwObject* d = form.node->CreateObjectAt({200, 200});
  TpwObject* e = form.node->CreateObjectAt({200, 200});
  TLineObj* dangling = form.Line(a, d);
  const std::vector<Byte> onD = fuzz::Body(*form.module);
  form.module->SaveToFile(file + "/dangling");
  const std::vector<Byte> fileOnD = FileBytes(file + "/dangling");
  dangling->SetEndMaster(e);
  const auto unlinked = [](std::vector<Byte> Bytes, const std::vector<Byte>& Other) {
    if (Bytes.size() != Other.size()) return std::vector<Byte>{};
    for (std::size_t i = 0; i < Bytes.size(); ++i)
      if (Bytes[i] != Other[i]) Bytes[i] = 0xEE;
    return Bytes;
  };
  fuzz::WriteSeed(body, "pipe_end_dangling", unlinked(fuzz::Body(*form.module), onD));
  form.module->SaveToFile(file + "/dangling");
  fuzz::WriteSeed(file, "pipe_end_dangling", unlinked(FileBytes(file + "/dangling"), fileOnD));
  fs::remove(file + "/dangling");

  // Numbers beyond 16 bits: wide records and links, in a file of the wider format version.
  form.module->Clear();
  TpwObject* wide = form.node->CreateObjectAt({10, 10});
  wide->SetID(70000);
  form.Line(wide, form.node->CreateObjectAt({120, 40}));
  fuzz::WriteSeed(body, "wide_numbers", fuzz::Body(*form.module));
  form.module->SaveToFile(file + "/wide_numbers");

  // The map writer's file for this form, and a drawing whose component-name section maps.
  AnsweringDialogs dialogs;
  dialogs.FileAnswer = map + "/written";
  TDialogService* previous = SetDialogService(&dialogs);
  const std::vector<Byte> drawing = FileBytes(path);
  TMemoryStream stream;
  stream.WriteBuffer(drawing.data(), static_cast<Int64>(drawing.size()));
  stream.SetPosition(0);
  std::string written;
  form.module->CreateMapFile(stream, written);
  fuzz::WriteSeed(map, "drawing_with_section", drawing);
  SetDialogService(previous);
}

// Every kind of object on the layered form: its body, its file and a copy of all of it.
void Layered(const std::string& Dir) {
  for (const char* name : {"layered_body", "layered_file", "paste"}) fs::create_directories(Dir + "/" + name);
  fuzz::LayeredForm form;
  ResetFileHeader();
  form.DrawSample();
  fuzz::WriteSeed(Dir + "/layered_body", "sample", fuzz::Body(*form.module));
  form.module->SaveToFile(Dir + "/layered_file/sample");
  form.module->SetModuleState(form.module->ModuleState() | msAllLayers);
  form.module->ForEachObject(nullptr, [&](TpwObject* Obj, void*) { form.module->SelectObject(Obj); });
  CopySelected(*form.box);
  fuzz::WriteSeed(Dir + "/paste", "everything", GetClipboardData(form.box->ClipboardFormat()));
  // A node with its label and the pipe text of a pipe between two nodes.
  form.module->UnselectAll();
  form.module->SelectObject(form.module->Layers()->Layer(0)->Objects(0));
  CopySelected(*form.box);
  fuzz::WriteSeed(Dir + "/paste", "pipe", GetClipboardData(form.box->ClipboardFormat()));

  // A node's label on the clipboard without its node, as another program may put it there: the
  // format's mark and version, the records, the end mark.
  TpwObject* labelled = form.node->CreateObjectAt({40, 40});
  TMemoryStream clip;
  clip.WriteLongWord(0x4C435750);
  clip.WriteWord(static_cast<Word>(CurrentFileHeader.FileVersion));
  form.module->SetModuleState(form.module->ModuleState() | msAllLayers);
  form.module->ForEachObject(nullptr, [&](TpwObject* Obj, void*) {
    if (Obj->Master() == labelled) Obj->ReadWrite(&clip, smCopy);
  });
  clip.WriteWord(static_cast<Word>(-32767));
  fuzz::WriteSeed(Dir + "/paste", "label_without_node", clip.Bytes());

  // A layer whose name holds the menus' accelerator mark.
  form.DrawSample();
  form.module->Layers()->Layer(1)->SetName("Nodes & Labels");
  form.module->SetMenuVisibleLay(form.visibleLayers);
  fuzz::WriteSeed(Dir + "/layered_body", "ampersand_in_layer_name", fuzz::Body(*form.module));
  form.module->SaveToFile(Dir + "/layered_file/ampersand_in_layer_name");
}

// Ductor3's sample drawing as it saves it, and a copy of it in Tagboard's format.
void Programs(const std::string& Dir) {
  fs::create_directories(Dir + "/ductor_open");
  fs::create_directories(Dir + "/tagboard_paste");
  {
    fuzz::DuctorHarness ductor;
    fuzz::WriteSeed(Dir + "/ductor_open", "network", FileBytes(ductor.sample));
    // The same network as Ductor3 exports it.
    std::ostringstream exported;
    WriteEpanet(*ductor.form->DataMod, ductor.form->Node, ductor.form->pwDrawbox1->ScaleSetting()->FlippedY(), exported,
                ductor.form->Source);
    for (const char* harness : {"epanet", "ductor_import"}) {
      fs::create_directories(Dir + "/" + harness);
      fuzz::WriteSeed(Dir + "/" + harness, "exported_by_ductor3", exported.str());
    }
  }
  fuzz::StartPlatform();
  TForm1 tagboard(nullptr);
  tagboard.AfterConstruction();
  tagboard.pwLabels1->CreateObjectAt({100, 100});
  tagboard.pwLabels3->CreateObjectAt({250, -150});
  tagboard.tpwDataModule1->SetModuleState(tagboard.tpwDataModule1->ModuleState() | msAllLayers);
  tagboard.tpwDataModule1->ForEachObject(nullptr, [&](TpwObject* Obj, void*) { tagboard.tpwDataModule1->SelectObject(Obj); });
  CopySelected(*tagboard.pwDrawbox1);
  fuzz::WriteSeed(Dir + "/tagboard_paste", "labels", GetClipboardData(tagboard.pwDrawbox1->ClipboardFormat()));
  tagboard.BeforeDestruction();
}

void Pictures(const std::string& Dir) {
  for (const char* name : {"metafile", "jpeg", "icon", "bitmap"}) fs::create_directories(Dir + "/" + name);
  {
    TMetafile metafile;
    {
      TMetafileCanvas canvas(&metafile, nullptr);
      canvas.Brush()->SetColor(clBlue);
      canvas.Rectangle(2, 2, 40, 30);
      canvas.Ellipse(10, 10, 60, 50);
      const TPoint triangle[3] = {{0, 0}, {30, 5}, {12, 40}};
      canvas.Polygon(triangle);
      canvas.TextOut(4, 4, "Plotwerk");
    }
    fuzz::WriteSeed(Dir + "/metafile", "shapes", Saved(metafile));
  }
  TBitmap bitmap;
  SampleBitmap(bitmap, 24, 16);
  fuzz::WriteSeed(Dir + "/bitmap", "bmp", Saved(bitmap));
  bitmap.SaveToFile(Dir + "/bitmap/png.png");
  {
    TJPEGImage jpeg;
    jpeg.Assign(&bitmap);
    fuzz::WriteSeed(Dir + "/jpeg", "small", Saved(jpeg));
  }
  {
    TIcon icon;
    TBitmap square;
    SampleBitmap(square, 16, 16);
    icon.SetFromBitmap(square, clWhite);
    fuzz::WriteSeed(Dir + "/icon", "dib", Saved(icon));
  }
}

void RecordLists(const std::string& Dir) {
  const std::string dir = Dir + "/record_list";
  fs::create_directories(dir);
  auto saved = [](TRecordList& List) {
    TMemoryStream stream;
    List.ReadWrite(stream, 0);
    return stream.Bytes();
  };
  TPointList points;
  fuzz::WriteSeed(dir, "empty", saved(points));
  for (Integer i = 0; i < 5; ++i) points.AddPoint({i, -i});
  fuzz::WriteSeed(dir, "points", saved(points));
  TRecordList bytes(3);
  const Byte record[3] = {1, 2, 3};
  bytes.Add(record);
  fuzz::WriteSeed(dir, "three_byte_records", saved(bytes));
}

// A small network as the EPANET engine saves it, and one in US units with pumps and valves.
void Epanet(const std::string& Dir, const std::string& Harness) {
  const std::string dir = Dir + "/" + Harness;
  fs::create_directories(dir);
  fuzz::WriteSeed(dir, "network",
                  "[TITLE]\n\n[JUNCTIONS]\n J1\t0\n J2\t0\n J3\t0\n\n[RESERVOIRS]\n R1\t40\n\n"
                  "[PIPES]\n P1\tR1\tJ1\t50\t200\t140\t0\n P2\tJ1\tJ2\t30\t150\t120\t0\n"
                  " P3\tJ2\tJ3\t70.5\t100\t150\t0\n\n[OPTIONS]\n Units\tLPS\n\n"
                  "[COORDINATES]\n R1\t0\t0\n J1\t50\t0\n J2\t50\t-30\n J3\t120.5\t-30\n\n[END]\n");
  fuzz::WriteSeed(dir, "us_units",
                  "[JUNCTIONS]\nA 1 2 ;comment\nB\n[TANKS]\nT 5 1 0 9 20 0\n[PUMPS]\nPU A T HEAD 1\n"
                  "[VALVES]\nV B A 8 PRV 40 0\n[PIPES]\nX A B 1000 12 100\n[OPTIONS]\nUNITS GPM\n"
                  "[COORDINATES]\nA 10 10\nT 20 5\n[VERTICES]\nX 1 1\n[END]\nafter the end\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  fuzz::StartPlatform();
  const std::string dir = argv[1];
  Drawings(dir);
  Pictures(dir);
  RecordLists(dir);
  Epanet(dir, "epanet");
  Epanet(dir, "ductor_import");
  Layered(dir);
  Programs(dir);
  return 0;
}
