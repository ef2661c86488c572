// The check's one entry point, for its tests (the script itself is plain JavaScript run by Node).
export function checkImports(srcRoot: string): { findings: string[]; modules: number; commands: number };
