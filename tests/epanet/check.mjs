// Reads an EPANET input file with the real EPANET 2.2 engine (epanet-js) and prints what the
// engine sees, one fact per line, for the tests to compare:
//   junctions N / reservoirs N / pipes N / pipe ID NODE1 NODE2 LENGTH DIAMETER
// With --solve, a reservoir is joined to the first junction and the hydraulics are solved:
//   solved
// With --build OUT (no input file), the engine builds a small network itself (a reservoir, four
// junctions, five pipes) and saves it as OUT.
// Any error of the engine ends the script with its message and exit code 1.
import { Project, Workspace, CountType, NodeType, LinkType, LinkProperty, NodeProperty, FlowUnits, HeadLossType } from "epanet-js";
import fs from "fs";

const [file, option] = process.argv.slice(2);
const ws = new Workspace();
if (ws.loadModule) await ws.loadModule();
const model = new Project(ws);

if (file === "--build") {
  model.init("report.rpt", "out.bin", FlowUnits.LPS, HeadLossType.HW);
  const place = (id, type, x, y) => {
    const i = model.addNode(id, type);
    model.setCoordinates(i, x, y);
    return i;
  };
  const r = place("R1", NodeType.Reservoir, 0, 0);
  model.setNodeValue(r, NodeProperty.Elevation, 40);
  [["J1", 50, 0], ["J2", 50, -30], ["J3", 120.5, -30], ["J4", 120.5, 0]].forEach(([id, x, y]) => {
    const j = place(id, NodeType.Junction, x, y);
    model.setNodeValue(j, NodeProperty.BaseDemand, 2);
  });
  [["P1", "R1", "J1", 50, 200, 140], ["P2", "J1", "J2", 30, 150, 120], ["P3", "J2", "J3", 70.5, 100, 150],
   ["P4", "J3", "J4", 30, 100, 100], ["P5", "J4", "J1", 70.5, 80, 140]].forEach(([id, a, b, length, diameter, c]) => {
    const l = model.addLink(id, LinkType.Pipe, a, b);
    model.setLinkValue(l, LinkProperty.Length, length);
    model.setLinkValue(l, LinkProperty.Diameter, diameter);
    model.setLinkValue(l, LinkProperty.Roughness, c);
  });
  model.saveInpFile("built.inp");
  fs.writeFileSync(option, ws.readFile("built.inp"));
  console.log("built");
  process.exit(0);
}
ws.writeFile("net.inp", fs.readFileSync(file, "utf8"));
try {
  model.open("net.inp", "report.rpt", "out.bin");
  const nodes = model.getCount(CountType.NodeCount);
  const links = model.getCount(CountType.LinkCount);
  let junctions = 0;
  let reservoirs = 0;
  for (let i = 1; i <= nodes; i++) {
    const type = model.getNodeType(i);
    if (type === NodeType.Junction) junctions++;
    else reservoirs++;
  }
  console.log(`junctions ${junctions}`);
  console.log(`reservoirs ${reservoirs}`);
  console.log(`pipes ${links}`);
  for (let i = 1; i <= links; i++) {
    const [n1, n2] = Object.values(model.getLinkNodes(i));
    console.log(`pipe ${model.getLinkId(i)} ${model.getNodeId(n1)} ${model.getNodeId(n2)} ` +
                `${model.getLinkValue(i, LinkProperty.Length).toFixed(3)} ${model.getLinkValue(i, LinkProperty.Diameter).toFixed(1)}`);
  }
  if (option === "--solve") {
    const r = model.addNode("R0", NodeType.Reservoir);
    model.setNodeValue(r, NodeProperty.Elevation, 50);
    model.addLink("P0", LinkType.Pipe, "R0", model.getNodeId(1));
    for (let i = 1; i <= nodes; i++) model.setNodeValue(i, NodeProperty.BaseDemand, 1);
    model.solveH();
    console.log("solved");
  }
  model.close();
} catch (e) {
  console.log(`error ${e.message}`);
  process.exit(1);
}
