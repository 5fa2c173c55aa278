// Playwright's key names ("Shift+Tab", "ArrowRight", "a") as WebDriver key values, in press order.

const KEYS = {
  Backspace: "\uE003",
  Tab: "\uE004",
  Enter: "\uE007",
  Shift: "\uE008",
  Control: "\uE009",
  Alt: "\uE00A",
  Escape: "\uE00C",
  Space: " ",
  " ": " ",
  PageUp: "\uE00E",
  PageDown: "\uE00F",
  End: "\uE010",
  Home: "\uE011",
  ArrowLeft: "\uE012",
  ArrowUp: "\uE013",
  ArrowRight: "\uE014",
  ArrowDown: "\uE015",
  Delete: "\uE017",
  Meta: "\uE03D",
};

export function keySequence(combination) {
  const names = combination === "+" ? ["+"] : combination.split("+");
  return names.map((name) => {
    const value = KEYS[name] ?? (name.length === 1 ? name : undefined);
    if (value === undefined) throw new Error(`unknown key ${name}`);
    return value;
  });
}
