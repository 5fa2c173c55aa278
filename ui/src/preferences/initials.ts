import type { AccountRow } from "../records.generated";

// The avatar's letters: from the name when there is one, else from the e-mail address, whose
// separators split it into words as white space does in a name.
export function initials(profile: AccountRow | null): string {
  const name = profile?.full_name?.trim() ?? "";
  const source = name !== "" ? name : (profile?.email ?? "");
  const letters = source
    .split(/[\s@._-]+/)
    .filter((piece) => piece !== "")
    .slice(0, 2)
    .map((piece) => Array.from(piece)[0])
    .join("")
    .toUpperCase();
  return letters === "" ? "?" : letters;
}
