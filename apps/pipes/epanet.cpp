/*
 * Writes a drawn pipe network as an EPANET input file, and reads such a file back into plain lists
 * of nodes and links. WriteEpanet collects nodes, sources and pipes from the module and gives
 * every node one unique name through TUniqueNames. It then writes the sections in a fixed order
 * and turns each pipe it cannot express into a warning. ReadEpanet splits the text into lines and
 * fields, keeps nodes as they come, and holds links and coordinates until the whole file is read,
 * because sections may come in any order. It then resolves node names to indices and converts US
 * units.
 */
#include "apps/pipes/epanet.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "apps/pipes/pipe_object.h"
#include "document/data_mod.h"
#include "tools/creators.h"

// Compares the material by exact, case-sensitive text with each table entry. Known is set on both
// paths, so the caller need not set it first.
double Roughness(const std::string& Material, bool& Known) {
  for (const TRoughness& r : RoughnessTable)
    if (Material == r.Material) {
      Known = true;
      return r.C;
    }
  Known = false;
  return DefaultRoughness;
}

namespace {

// Hands out each name once: a name asked for again gets the next number not yet taken.
class TUniqueNames {
public:
  // A new name is taken as it is. A repeat gets the first number above the last one handed out
  // that nobody holds, starting from 65,536: if "7" is claimed twice and "65536" is already taken,
  // the second "7" becomes "65537".
  std::string Claim(const std::string& Wanted) {
    if (FTaken.insert(Wanted).second) return Wanted;
    ++FRenamed;
    while (!FTaken.insert(std::to_string(++FNext)).second) {
    }
    return std::to_string(FNext);
  }
  Integer Renamed() const { return FRenamed; }

private:
  std::set<std::string> FTaken;
  // The counter is shared by all renames of one instance, so renamed names rise and no number is
  // reused.
  Int64 FNext = 65535;
  Integer FRenamed = 0;
};

// What EPANET reads as one ID: up to 31 characters without blanks or a semicolon. A quote cannot
// be written back, and control characters cannot be shown in a node's label.
bool IsEpanetID(const std::string& Text) {
  // A leading "[" is refused because ReadEpanet takes such a line as a section header. Bytes are
  // compared as unsigned, so UTF-8 letters above 0x7F pass.
  return !Text.empty() && Text.size() <= 31 && Text.front() != '[' &&
         std::none_of(Text.begin(), Text.end(), [](char C) {
           const auto c = static_cast<unsigned char>(C);
           return c < 0x20 || c == 0x7F || c == ' ' || c == ';' || c == '"';
         });
}

std::string Fixed(double Value, int Decimals) {
  char text[64];
  // Rounds to the given decimals, e.g. Fixed(12.3456, 3) gives "12.346" and Fixed(130, 0) gives
  // "130".
  std::snprintf(text, sizeof text, "%.*f", Decimals, Value);
  return text;
}

}  // namespace

TEpanetExport WriteEpanet(TpwDataMod& Module, TpwCreator* NodeCreator, bool FlippedY, std::ostream& Out,
                          TpwCreator* SourceCreator) {
  TEpanetExport result;
  std::vector<TpwObject*> nodes;
  std::vector<TpwObject*> sources;
  std::vector<TPipeObj*> pipes;
  // The bit is OR'd in, so the module's other state bits stay as they were.
  Module.SetModuleState(Module.ModuleState() | msAllLayers);
  // Deleted objects are passed over. The pipe type is tested before the creators are compared, so
  // a pipe made by NodeCreator still counts as a pipe.
  Module.ForEachObject(nullptr, [&](TpwObject* Obj, void*) {
    if (Obj->HasFlag(ofDeleted)) return;
    if (auto* pipe = dynamic_cast<TPipeObj*>(Obj)) pipes.push_back(pipe);
    else if (Obj->Creator() == NodeCreator) nodes.push_back(Obj);
    else if (SourceCreator != nullptr && Obj->Creator() == SourceCreator) sources.push_back(Obj);
  });
  // Multiplies every written Y: with FlippedY false, a drawing Y of 10 is written as -10.000.
  const double up = FlippedY ? 1.0 : -1.0;
  // Sources count as nodes too, so a pipe may end at a reservoir.
  auto isNode = [&](TpwObject* Obj) {
    return Obj != nullptr && (Obj->Creator() == NodeCreator || (SourceCreator != nullptr && Obj->Creator() == SourceCreator));
  };
  // A node is written under the text of its label: the ID an imported node came with, the number
  // a drawn one shows. Numbers repeat once a creator has counted past 65,535, and labels may
  // repeat too; EPANET needs each name once, so a name taken already gets a new one.
  std::map<TpwObject*, std::string> labels;
  Module.SetModuleState(Module.ModuleState() | msAllLayers);
  // A label is a slave object whose master is a node. try_emplace keeps the first label met for
  // each node and ignores any later ones.
  Module.ForEachObject(nullptr, [&](TpwObject* Obj, void*) {
    if (Obj->HasFlag(ofSlave) && !Obj->HasFlag(ofDeleted) && isNode(Obj->Master())) labels.try_emplace(Obj->Master(), Obj->GetText());
  });
  TUniqueNames nodeNames;
  std::map<TpwObject*, std::string> names;
  // Junctions claim their names before sources, so when a junction and a source want the same
  // name, the source gets the new number.
  for (const auto* list : {&nodes, &sources})
    for (TpwObject* node : *list) {
      const auto label = labels.find(node);
      // Without a usable label, a junction wants its ID as digits and a source the same with "S"
      // in front, e.g. "S12". A label that fails IsEpanetID falls back to this.
      std::string wanted = (node->Creator() == NodeCreator ? "" : "S") + std::to_string(node->ID());
      if (label != labels.end() && IsEpanetID(label->second)) wanted = label->second;
      names[node] = nodeNames.Claim(wanted);
    }
  // Every node passed here was named above; at() reads the name without inserting an entry.
  auto name = [&](TpwObject* Node) { return names.at(Node); };
  // Pipe names come from their own pool, so a pipe may share a name with a node; only pipes must
  // differ among themselves.
  TUniqueNames pipeNames;

  Out << "[TITLE]\nDuctor3 network\n\n[JUNCTIONS]\n;ID\tElev\tDemand\n";
  for (TpwObject* node : nodes) Out << " " << name(node) << "\t0\t0\n";
  // Counts every junction written, whether or not a pipe reaches it; sources are not included.
  result.Junctions = static_cast<Integer>(nodes.size());
  Out << "\n[RESERVOIRS]\n;ID\tHead\n";
  for (TpwObject* source : sources) Out << " " << name(source) << "\t0\n";

  Out << "\n[PIPES]\n;ID\tNode1\tNode2\tLength\tDiameter\tRoughness\tMinorLoss\tStatus\n";
  for (TPipeObj* pipe : pipes) {
    const std::string what = "pipe " + std::to_string(pipe->ID());
    // An end counts only when the pipe is flagged as attached there. Otherwise that end is null
    // and the pipe is dropped below.
    TpwObject* from = pipe->HasFlag(ofStartAttached) ? pipe->Master() : nullptr;
    TpwObject* to = pipe->HasFlag(ofEndAttached) ? pipe->EndMaster() : nullptr;
    if (!isNode(from) || !isNode(to)) {
      result.Warnings.push_back(what + " is not attached to a node at both ends and is left out");
      continue;
    }
    if (from == to) {
      result.Warnings.push_back(what + " starts and ends at node " + name(from) + " and is left out");
      continue;
    }
    const double length = pipe->PipeLength();
    // Anything shorter would be written as 0.000 with three decimals.
    if (length < 0.005) {
      result.Warnings.push_back(what + " has no length and is left out");
      continue;
    }
    if (pipe->DN() <= 0) {
      result.Warnings.push_back(what + " has no diameter (a pump) and is left out");
      continue;
    }
    // An unknown material still lets the pipe be written, with DefaultRoughness and a warning.
    bool known = false;
    const double c = Roughness(pipe->Material(), known);
    if (!known)
      result.Warnings.push_back(what + ": material \"" + pipe->Material() + "\" is not known, roughness " +
                                Fixed(DefaultRoughness, 0) + " is used");
    // The diameter is written as the stored integer, the roughness rounded to a whole number, the
    // minor loss as 0 and the status as Open.
    Out << " " << pipeNames.Claim(std::to_string(pipe->ID())) << "\t" << name(from) << "\t" << name(to) << "\t" << Fixed(length, 3) << "\t"
        << pipe->DN() << "\t" << Fixed(c, 0) << "\t0\tOpen\n";
    // Each left-out pipe adds exactly one warning, so Pipes plus those warnings equals the number
    // of pipes collected.
    ++result.Pipes;
  }

  // LPS with H-W makes EPANET read lengths in metres, diameters in millimetres and the roughness
  // as a Hazen-Williams C, the units the pipe lines above use.
  Out << "\n[OPTIONS]\n Units\tLPS\n Headloss\tH-W\n\n[COORDINATES]\n;Node\tX-Coord\tY-Coord\n";
  // Coordinates follow the same order as the names, junctions first, with each Y multiplied by up.
  for (const auto* list : {&nodes, &sources})
    for (TpwObject* node : *list)
      Out << " " << name(node) << "\t" << Fixed(node->GetMeasureX(), 3) << "\t" << Fixed(up * node->GetMeasureY(), 3)
          << "\n";
  Out << "\n[END]\n";
  if (const Integer n = nodeNames.Renamed(); n > 0)
    result.Warnings.push_back(n == 1 ? "1 node shares its name with another and is written under a new one"
                                     : std::to_string(n) + " nodes share their names with others and are written under new ones");
  if (const Integer n = pipeNames.Renamed(); n > 0)
    result.Warnings.push_back(n == 1 ? "1 pipe shares its number with another and is written under a new one"
                                     : std::to_string(n) + " pipes share their numbers with others and are written under new ones");
  return result;
}

// --- reading ----------------------------------------------------------------------------------

std::string MaterialOf(double C) {
  // Picks the entry nearest to C; on a tie the earlier entry stays, because the test is strict.
  // For C = 145, PVC (150) and GGG (140) are both 5 away and PVC wins; for C = 130 the result is
  // St.
  const TRoughness* best = &RoughnessTable[0];
  for (const TRoughness& r : RoughnessTable)
    if (std::abs(r.C - C) < std::abs(best->C - C)) best = &r;
  return best->Material;
}

namespace {

// The fields of a line as EPANET splits it: blanks and tabs part them, a semicolon starts a
// comment, and a field in double quotes runs to the closing quote (or the end of the line).
std::vector<std::string> Fields(const std::string& Line) {
  // A quote opens a quoted field only at the start of a field. In the middle, as in ab"c, it is an
  // ordinary character.
  std::vector<std::string> fields;
  std::string field;
  for (std::size_t i = 0; i < Line.size(); ++i) {
    const char c = Line[i];
    if (c == ';') break;
    if (c == '"' && field.empty()) {
      // Without a closing quote, the field runs to the end of the line and the loop ends.
      const std::size_t close = Line.find('"', i + 1);
      const std::size_t stop = close == std::string::npos ? Line.size() : close;
      field = Line.substr(i + 1, stop - i - 1);
      if (field.empty()) field = "\"\"";  // an empty ID stays a field, and no valid one
      fields.push_back(std::move(field));
      field.clear();
      // The loop's ++i then steps past the closing quote, and what follows starts a new field:
      // "ab"cd gives ab and cd.
      i = stop;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      if (!field.empty()) fields.push_back(std::move(field));
      field.clear();
    } else {
      field += c;
    }
  }
  if (!field.empty()) fields.push_back(std::move(field));
  return fields;
}

// An ID the reader takes: one EPANET accepts and the writer can write back.
void CheckID(const std::string& ID, Integer Line) {
  // For an over-long ID, the message shows its first 31 bytes, moved back past UTF-8 continuation
  // bytes (10xxxxxx) so that a multi-byte character is never split.
  if (ID.size() > 31) {
    // Cut at a character, not inside one.
    std::size_t cut = 31;
    while (cut > 0 && (static_cast<unsigned char>(ID[cut]) & 0xC0) == 0x80) --cut;
    throw EEpanetError(Line, "the ID \"" + ID.substr(0, cut) + "…\" is longer than 31 characters");
  }
  if (!IsEpanetID(ID))
    throw EEpanetError(Line, "the ID \"" + ID + "\" holds a blank, a quote, a semicolon or a control character, or starts with \"[\"");
}

double Number(const std::string& Text, Integer Line, const char* What) {
  char* end = nullptr;
  // strtod must use up the whole field. "12abc", an empty field, "nan", "inf" and an overflow such
  // as "1e999" are all refused.
  const double value = std::strtod(Text.c_str(), &end);
  if (Text.empty() || end != Text.c_str() + Text.size() || !std::isfinite(value))
    throw EEpanetError(Line, std::string(What) + " \"" + Text + "\" is not a number");
  return value;
}

std::string Upper(std::string Text) {
  // The unsigned char cast keeps toupper defined for bytes above 0x7F.
  for (char& c : Text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return Text;
}

}  // namespace

TEpanetNetwork ReadEpanet(const std::string& Text) {
  // The size is checked before any parsing. The message gives the limit in MB: 64 for 64 * 1024 *
  // 1024 bytes.
  if (static_cast<Int64>(Text.size()) > MaxEpanetBytes)
    throw EEpanetError(0, "the file is larger than " + std::to_string(MaxEpanetBytes / (1024 * 1024)) + " MB");
  TEpanetNetwork network;
  std::map<std::string, Integer> nodeIndex;
  std::set<std::string> linkIDs;
  // Links wait here with their node names and line number, because [PIPES] may come before the
  // node sections it names.
  struct TPendingLink {
    TEpanetLink Link;
    std::string From, To;
    Integer Line = 0;
  };
  std::vector<TPendingLink> links;
  std::vector<std::pair<Integer, std::vector<std::string>>> coordinates;
  bool usUnits = false;
  std::string section;
  Integer lineNumber = 0;
  std::size_t start = 0;
  // One map covers junctions, reservoirs and tanks, so an ID may not repeat across kinds. A node's
  // index is its position in network.Nodes.
  auto addNode = [&](const std::vector<std::string>& f, TEpanetNodeKind Kind, Integer Line) {
    CheckID(f[0], Line);
    if (static_cast<Integer>(network.Nodes.size()) >= MaxEpanetItems) throw EEpanetError(Line, "too many nodes");
    if (!nodeIndex.emplace(f[0], static_cast<Integer>(network.Nodes.size())).second)
      throw EEpanetError(Line, "node " + f[0] + " is defined twice");
    network.Nodes.push_back({f[0], Kind});
  };
  // Using <= also visits the text after the last newline. A file ending in a newline gives one
  // last empty line, after which start passes the end.
  while (start <= Text.size()) {
    std::size_t end = Text.find('\n', start);
    if (end == std::string::npos) end = Text.size();
    const std::string line = Text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    const std::vector<std::string> f = Fields(line);
    if (f.empty()) continue;
    // Fields never yields an empty string, so front() is safe. Section names are upper-cased so
    // they match in any case; [END] stops reading and any later text is ignored.
    if (f[0].front() == '[') {
      section = Upper(f[0]);
      if (section == "[END]") break;
      continue;
    }
    // Lines before any section, or in sections not listed here, are passed over.
    if (section == "[JUNCTIONS]") {
      addNode(f, TEpanetNodeKind::Junction, lineNumber);
    } else if (section == "[RESERVOIRS]") {
      addNode(f, TEpanetNodeKind::Reservoir, lineNumber);
    } else if (section == "[TANKS]") {
      addNode(f, TEpanetNodeKind::Tank, lineNumber);
    } else if (section == "[PIPES]" || section == "[PUMPS]" || section == "[VALVES]") {
      if (f.size() < 3) throw EEpanetError(lineNumber, "a link needs an ID and two nodes");
      if (static_cast<Integer>(links.size()) >= MaxEpanetItems) throw EEpanetError(lineNumber, "too many links");
      CheckID(f[0], lineNumber);
      // Link IDs are checked only against other links, not against node IDs.
      if (!linkIDs.insert(f[0]).second) throw EEpanetError(lineNumber, "link " + f[0] + " is defined twice");
      TPendingLink pending;
      pending.Link.ID = f[0];
      pending.From = f[1];
      pending.To = f[2];
      pending.Line = lineNumber;
      if (section == "[PIPES]") {
        if (f.size() < 6) throw EEpanetError(lineNumber, "pipe " + f[0] + " needs a length, a diameter and a roughness");
        pending.Link.Length = Number(f[3], lineNumber, "the length");
        pending.Link.Diameter = Number(f[4], lineNumber, "the diameter");
        pending.Link.Roughness = Number(f[5], lineNumber, "the roughness");
        // Number has already refused NaN and infinity; this refuses zero and negative values.
        if (pending.Link.Length <= 0 || pending.Link.Diameter <= 0)
          throw EEpanetError(lineNumber, "pipe " + f[0] + " needs a length and a diameter above 0");
      } else if (section == "[VALVES]") {
        pending.Link.Kind = TEpanetLinkKind::Valve;
        if (f.size() < 4) throw EEpanetError(lineNumber, "valve " + f[0] + " needs a diameter");
        pending.Link.Diameter = Number(f[3], lineNumber, "the diameter");
      } else {
        // A pump keeps its Length and Diameter at 0.
        pending.Link.Kind = TEpanetLinkKind::Pump;
      }
      links.push_back(std::move(pending));
    } else if (section == "[COORDINATES]") {
      if (f.size() < 3) throw EEpanetError(lineNumber, "a coordinate needs a node and two numbers");
      // Each coordinate line is kept whole with its line number, so that errors can point at it
      // once all nodes are known.
      coordinates.emplace_back(lineNumber, f);
    } else if (section == "[OPTIONS]") {
      if (Upper(f[0]) == "UNITS" && f.size() > 1) {
        const std::string units = Upper(f[1]);
        // Each UNITS line sets the flag again, so the last one wins. Any other unit leaves the
        // numbers unchanged.
        usUnits = units == "CFS" || units == "GPM" || units == "MGD" || units == "IMGD" || units == "AFD";
      }
    }
  }
  for (auto& [line, f] : coordinates) {
    const auto it = nodeIndex.find(f[0]);
    // A node given coordinates twice keeps the last pair.
    if (it == nodeIndex.end()) throw EEpanetError(line, "the coordinates name node " + f[0] + ", which is not defined");
    TEpanetNode& node = network.Nodes[static_cast<std::size_t>(it->second)];
    node.X = Number(f[1], line, "the X coordinate");
    node.Y = Number(f[2], line, "the Y coordinate");
    node.Placed = true;
  }
  for (TPendingLink& pending : links) {
    for (const std::string* end : {&pending.From, &pending.To})
      if (!nodeIndex.contains(*end))
        throw EEpanetError(pending.Line, "link " + pending.Link.ID + " names node " + *end + ", which is not defined");
    // Both ends were checked just above, so at() finds them.
    pending.Link.Node1 = nodeIndex.at(pending.From);
    pending.Link.Node2 = nodeIndex.at(pending.To);
    if (usUnits) {
      // Converts feet to metres and inches to millimetres: 100 ft becomes 30.48 m and 8 in becomes
      // 203.2 mm.
      pending.Link.Length *= 0.3048;
      pending.Link.Diameter *= 25.4;
    }
    // A number that was finite in the file's units may not be in metres and millimetres.
    if (!std::isfinite(pending.Link.Length) || !std::isfinite(pending.Link.Diameter))
      throw EEpanetError(pending.Line, "the length or diameter of link " + pending.Link.ID + " is out of range");
    network.Links.push_back(std::move(pending.Link));
  }
  // Every node is scaled, and unplaced nodes stay at 0.
  if (usUnits)
    for (TEpanetNode& node : network.Nodes) {
      node.X *= 0.3048;
      node.Y *= 0.3048;
    }
  // Garbage and empty files have no sections at all; a network needs at least one node.
  if (network.Nodes.empty()) throw EEpanetError(0, "the file holds no junction, reservoir or tank");
  return network;
}
