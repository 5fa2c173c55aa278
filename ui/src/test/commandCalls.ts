// Reads the page's native commands from its own source: every call of the bridge's invoke, with
// the command's name and each argument's name and declared type, turned into JSON values of that
// type. What cannot be read that way (a name or an argument object not written out, a type with
// no sample) is a fault of its own, so no call slips past the contract test.

import path from "node:path";
import ts from "typescript";

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

export interface CommandArgument {
  name: string;
  type: string;
  // One value per member of the declared type (each literal of a union, true and false, null).
  samples: Json[];
}

export interface CommandCall {
  command: string;
  where: string;
  args: CommandArgument[];
}

export interface CommandCalls {
  calls: CommandCall[];
  faults: string[];
  // The members of `api` and how many invoke calls each holds.
  apiMembers: Record<string, number>;
}

// The web view answers these itself; they never reach the command table.
export const WEB_VIEW_PREFIX = "plugin:";

const SAMPLE_TEXT = "contract";

function samplesOf(type: ts.Type, checker: ts.TypeChecker): Json[] | null {
  if (type.isUnion()) {
    const samples: Json[] = [];
    for (const member of type.types) {
      const more = samplesOf(member, checker);
      if (more === null) return null;
      samples.push(...more);
    }
    return samples;
  }
  if (type.isStringLiteral()) return [type.value];
  if (type.isNumberLiteral()) return [type.value];
  const flags = type.flags;
  if (flags & ts.TypeFlags.BooleanLiteral) return [checker.typeToString(type) === "true"];
  if (flags & ts.TypeFlags.Null) return [null];
  if (flags & ts.TypeFlags.String) return [SAMPLE_TEXT];
  if (flags & ts.TypeFlags.Number) return [1];
  return null;
}

function isBridgeInvoke(call: ts.CallExpression, checker: ts.TypeChecker, bridgeFile: string): boolean {
  let symbol = checker.getSymbolAtLocation(call.expression);
  if (symbol && symbol.flags & ts.SymbolFlags.Alias) symbol = checker.getAliasedSymbol(symbol);
  const declaration = symbol?.declarations?.[0];
  return (
    declaration !== undefined &&
    ts.isFunctionDeclaration(declaration) &&
    declaration.name?.text === "invoke" &&
    path.resolve(declaration.getSourceFile().fileName) === bridgeFile
  );
}

function argumentsOf(
  literal: ts.ObjectLiteralExpression,
  checker: ts.TypeChecker,
  where: string,
  faults: string[],
): CommandArgument[] {
  const args: CommandArgument[] = [];
  for (const property of literal.properties) {
    let value: ts.Type;
    if (ts.isShorthandPropertyAssignment(property)) {
      const symbol = checker.getShorthandAssignmentValueSymbol(property);
      if (!symbol) {
        faults.push(`${where}: argument ${property.name.text} has no declaration`);
        continue;
      }
      value = checker.getTypeOfSymbolAtLocation(symbol, property);
    } else if (ts.isPropertyAssignment(property) && ts.isIdentifier(property.name)) {
      value = checker.getTypeAtLocation(property.initializer);
    } else {
      faults.push(`${where}: an argument that is not a plain "name: value" (${property.getText()})`);
      continue;
    }
    const name = property.name.getText();
    const type = checker.typeToString(value);
    const samples = samplesOf(value, checker);
    if (samples === null) faults.push(`${where}: argument ${name} has a type with no JSON sample (${type})`);
    else args.push({ name, type, samples });
  }
  return args;
}

function readCall(call: ts.CallExpression, checker: ts.TypeChecker, faults: string[]): CommandCall | null {
  const file = call.getSourceFile();
  const { line } = file.getLineAndCharacterOfPosition(call.getStart());
  const where = `${path.basename(file.fileName)}:${line + 1}`;
  const [name, argsLiteral] = call.arguments;
  if (name === undefined || !ts.isStringLiteral(name)) {
    faults.push(`${where}: a command name that is not written out (${call.getText()})`);
    return null;
  }
  if (name.text.startsWith(WEB_VIEW_PREFIX)) return null;
  if (argsLiteral !== undefined && !ts.isObjectLiteralExpression(argsLiteral)) {
    faults.push(`${where}: ${name.text} gets an argument object that is not written out`);
    return null;
  }
  const args = argsLiteral === undefined ? [] : argumentsOf(argsLiteral, checker, where, faults);
  return { command: name.text, where, args };
}

function invokeCallsUnder(node: ts.Node, checker: ts.TypeChecker, bridgeFile: string): ts.CallExpression[] {
  const found: ts.CallExpression[] = [];
  const visit = (child: ts.Node) => {
    if (ts.isCallExpression(child) && isBridgeInvoke(child, checker, bridgeFile)) found.push(child);
    ts.forEachChild(child, visit);
  };
  visit(node);
  return found;
}

function apiObject(file: ts.SourceFile): ts.ObjectLiteralExpression | undefined {
  for (const statement of file.statements) {
    if (!ts.isVariableStatement(statement)) continue;
    for (const declaration of statement.declarationList.declarations) {
      if (ts.isIdentifier(declaration.name) && declaration.name.text === "api" && declaration.initializer) {
        if (ts.isObjectLiteralExpression(declaration.initializer)) return declaration.initializer;
      }
    }
  }
  return undefined;
}

// Every invoke call in the front end's sources under `uiDir`/src (tests aside), read with the
// front end's own compiler settings.
export function readCommandCalls(uiDir: string): CommandCalls {
  const configPath = path.join(uiDir, "tsconfig.json");
  const config = ts.readConfigFile(configPath, (file) => ts.sys.readFile(file));
  const parsed = ts.parseJsonConfigFileContent(config.config, ts.sys, uiDir);
  const program = ts.createProgram(parsed.fileNames, parsed.options);
  const checker = program.getTypeChecker();
  const bridgeFile = path.resolve(uiDir, "src/bridge.ts");
  const apiFile = path.resolve(uiDir, "src/api.ts");

  const faults: string[] = [];
  const calls: CommandCall[] = [];
  const apiMembers: Record<string, number> = {};
  for (const file of program.getSourceFiles()) {
    const fileName = path.resolve(file.fileName);
    if (!fileName.startsWith(path.join(uiDir, "src") + path.sep)) continue;
    for (const call of invokeCallsUnder(file, checker, bridgeFile)) {
      const read = readCall(call, checker, faults);
      if (read) calls.push(read);
    }
    if (fileName !== apiFile) continue;
    const api = apiObject(file);
    if (!api) {
      faults.push("api.ts: no `api` object");
      continue;
    }
    for (const member of api.properties) {
      apiMembers[member.name?.getText() ?? member.getText()] = invokeCallsUnder(member, checker, bridgeFile).length;
    }
  }
  return { calls, faults, apiMembers };
}
