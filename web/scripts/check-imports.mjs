#!/usr/bin/env node
// Keeps two rules of the web interface's shape that the type checker cannot see:
//
// 1. Only web/src/bridge/ talks to the native side. Elsewhere no module reaches `window.__MLG__`,
//    imports the bridge's raw calls (`native`, `callCommand`, `askCommand`, `invokeCommand`,
//    `callPlugin`), or names a program command in a string (the bridge's `CommandName` type lists
//    them all; the type checker holds every command call to it). Tests and the fake shell in
//    src/testing/ stand in for the native side and may do all of this.
// 2. No static import cycle, type-only imports included (a cycle of types still ties the modules'
//    meaning together). `import()` is the way to load something lazily and is left out.
//
// Reads the sources (web/src, or the folder given as the one argument) with the TypeScript compiler the
// project already has; prints every finding as "file:line: message" and exits with 1 when there is one.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import ts from "typescript";

const RAW_BRIDGE_CALLS = new Set(["native", "callCommand", "askCommand", "invokeCommand", "callPlugin"]);
// Calls whose first argument is a program command's name.
const COMMAND_CALLS = new Set(["callCommand", "askCommand", "invokeCommand", "invoke"]);

function sourceFiles(dir) {
  const out = [];
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) out.push(...sourceFiles(path));
    else if (/\.(ts|tsx)$/.test(name) && !name.endsWith(".d.ts")) out.push(path);
  }
  return out;
}

function resolveImport(from, specifier) {
  if (!specifier.startsWith(".")) return undefined;
  const base = resolve(dirname(from), specifier);
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, join(base, "index.ts"), join(base, "index.tsx")]) {
    try {
      if (statSync(candidate).isFile()) return candidate;
    } catch {
      // Try the next spelling.
    }
  }
  return undefined;
}

const calleeName = (call) =>
  ts.isIdentifier(call.expression)
    ? call.expression.text
    : ts.isPropertyAccessExpression(call.expression)
      ? call.expression.name.text
      : undefined;

function walk(node, visit) {
  visit(node);
  ts.forEachChild(node, (child) => walk(child, visit));
}

// The names a statement imports or re-exports from its module.
function importedNames(statement) {
  if (ts.isImportDeclaration(statement)) {
    const bindings = statement.importClause?.namedBindings;
    return bindings && ts.isNamedImports(bindings) ? bindings.elements : [];
  }
  if (ts.isExportDeclaration(statement) && statement.exportClause && ts.isNamedExports(statement.exportClause)) {
    return statement.exportClause.elements;
  }
  return [];
}

// Every module that takes part in a cycle, one list per strongly connected component (Tarjan).
function cycles(files, edges) {
  let counter = 0;
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const found = [];
  const connect = (file) => {
    index.set(file, counter);
    low.set(file, counter);
    counter++;
    stack.push(file);
    onStack.add(file);
    for (const next of edges.get(file) ?? []) {
      if (!index.has(next)) {
        connect(next);
        low.set(file, Math.min(low.get(file), low.get(next)));
      } else if (onStack.has(next)) {
        low.set(file, Math.min(low.get(file), index.get(next)));
      }
    }
    if (low.get(file) !== index.get(file)) return;
    const component = [];
    let member;
    do {
      member = stack.pop();
      onStack.delete(member);
      component.push(member);
    } while (member !== file);
    if (component.length > 1 || edges.get(file)?.has(file)) found.push(component);
  };
  for (const file of files) if (!index.has(file)) connect(file);
  return found;
}

// Checks the sources under `srcRoot`. Findings name files from the folder that holds the sources
// ("src/companion/OverlayApp.tsx").
export function checkImports(srcRoot) {
  const root = resolve(srcRoot);
  const shown = (file) => relative(dirname(root), file);
  const bridgeRoot = join(root, "bridge") + sep;
  const testingRoot = join(root, "testing") + sep;
  const isTestCode = (file) => file.startsWith(testingRoot) || /\.(test|test-helpers)\.tsx?$/.test(file);
  const inBridge = (file) => file.startsWith(bridgeRoot);

  const files = sourceFiles(root);
  const parsed = new Map(
    files.map((file) => [file, ts.createSourceFile(file, readFileSync(file, "utf8"), ts.ScriptTarget.Latest, true)]),
  );
  // A finding is told once per line, however often the line repeats it.
  const findings = [];
  const report = (source, node, message) => {
    const { line } = source.getLineAndCharacterOfPosition(node.getStart(source));
    const text = `${shown(source.fileName)}:${line + 1}: ${message}`;
    if (!findings.includes(text)) findings.push(text);
  };

  // The commands the bridge knows: the members of its `CommandName` type, which every command call is
  // typed with, and any name a bridge module passes to the shell directly.
  const commands = new Set();
  for (const [file, source] of parsed) {
    if (!inBridge(file) || isTestCode(file)) continue;
    walk(source, (node) => {
      if (ts.isTypeAliasDeclaration(node) && node.name.text === "CommandName") {
        walk(node.type, (member) => {
          if (ts.isLiteralTypeNode(member) && ts.isStringLiteral(member.literal)) commands.add(member.literal.text);
        });
      }
      if (ts.isCallExpression(node) && COMMAND_CALLS.has(calleeName(node) ?? "")) {
        const [first] = node.arguments;
        if (first && ts.isStringLiteralLike(first)) commands.add(first.text);
      }
    });
  }
  if (commands.size === 0) findings.push(`${shown(bridgeRoot)}: no CommandName type, so no command name can be checked`);

  // Imports, for the cycle search and the bridge rule.
  const edges = new Map();
  for (const [file, source] of parsed) {
    const targets = new Set();
    edges.set(file, targets);
    const outsideBridge = !inBridge(file) && !isTestCode(file);
    for (const statement of source.statements) {
      const specifier =
        (ts.isImportDeclaration(statement) || ts.isExportDeclaration(statement)) &&
        statement.moduleSpecifier &&
        ts.isStringLiteral(statement.moduleSpecifier)
          ? statement.moduleSpecifier.text
          : undefined;
      if (specifier === undefined) continue;
      const target = resolveImport(file, specifier);
      if (specifier.startsWith(".") && !target) report(source, statement, `cannot resolve "${specifier}"`);
      if (!target) continue;
      targets.add(target);
      if (!outsideBridge || !inBridge(target)) continue;
      for (const element of importedNames(statement)) {
        const name = (element.propertyName ?? element.name).text;
        if (RAW_BRIDGE_CALLS.has(name)) report(source, element, `"${name}" is the bridge's own: use a wrapper from bridge/`);
      }
    }
    if (!outsideBridge) continue;
    walk(source, (node) => {
      if (ts.isIdentifier(node) && node.text === "__MLG__") report(source, node, "only bridge/ reaches window.__MLG__");
      if (ts.isStringLiteralLike(node) && commands.has(node.text)) {
        report(source, node, `the command "${node.text}" is named outside bridge/: call its wrapper`);
      }
    });
  }

  for (const component of cycles(files, edges)) {
    const names = component.map(shown).sort();
    findings.push(`import cycle among ${names.length} modules: ${names.join(", ")}`);
  }
  return { findings, modules: files.length, commands: commands.size };
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const srcRoot = process.argv[2] ?? join(dirname(fileURLToPath(import.meta.url)), "..", "src");
  const { findings, modules, commands } = checkImports(srcRoot);
  for (const line of findings) console.error(line);
  if (findings.length > 0) {
    console.error(`${findings.length} finding(s): web imports must go through bridge/ and form no cycle`);
    process.exit(1);
  }
  console.log(`web imports: ${modules} modules, ${commands} bridge commands, no bypass, no cycle`);
}
