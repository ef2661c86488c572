// The class of a colour pip: "pip-w" … "pip-g", "pip-c" for anything else.
export function pipClass(letter: unknown): string {
  switch (letter) {
    case "W":
      return "pip-w";
    case "U":
      return "pip-u";
    case "B":
      return "pip-b";
    case "R":
      return "pip-r";
    case "G":
      return "pip-g";
    default:
      return "pip-c";
  }
}
