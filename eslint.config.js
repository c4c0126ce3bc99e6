// Lint of the page scripts (res/*.js and the inline scripts of res/*.htm) and of the host's
// scripts (app/*.js), run by tools/test.sh with the ESLint that tests/browser installs. They are classic scripts: the
// files of a page and its inline scripts share one global scope, so names defined
// elsewhere and names used only by the pages are not checked here. The rules are those
// that find a fault in any script.
const faults = [
  "for-direction", "getter-return", "no-async-promise-executor", "no-compare-neg-zero",
  "no-cond-assign", "no-const-assign", "no-debugger", "no-delete-var", "no-dupe-args",
  "no-dupe-else-if", "no-dupe-keys", "no-duplicate-case", "no-empty-character-class",
  "no-ex-assign", "no-fallthrough", "no-func-assign", "no-global-assign",
  "no-invalid-regexp", "no-irregular-whitespace", "no-loss-of-precision", "no-obj-calls",
  "no-octal", "no-redeclare", "no-regex-spaces", "no-self-assign", "no-setter-return",
  "no-shadow-restricted-names", "no-sparse-arrays", "no-unexpected-multiline",
  "no-unreachable", "no-unsafe-finally", "no-unsafe-negation", "no-unused-labels",
  "no-useless-backreference", "no-with", "use-isnan", "valid-typeof",
];

// The inline scripts of a page, each padded with the lines before it so that a finding
// names the page's own line.
const inlineScripts = {
  meta: { name: "inline-scripts" },
  preprocess(text) {
    const blocks = [];
    const script = /<script\b(?![^>]*\bsrc=)[^>]*>([\s\S]*?)<\/script>/gi;
    for (let m; (m = script.exec(text)) !== null; ) {
      const start = m.index + m[0].indexOf(">") + 1;
      const before = text.slice(0, start).split("\n").length - 1;
      blocks.push({ text: "\n".repeat(before) + m[1], filename: blocks.length + ".js" });
    }
    return blocks;
  },
  postprocess(messages) {
    return messages.flat();
  },
};

module.exports = [
  { files: ["res/**/*.htm"], processor: inlineScripts },
  {
    files: ["res/**/*.js", "app/**/*.js", "res/**/*.htm/*.js"],
    languageOptions: { ecmaVersion: "latest", sourceType: "script" },
    linterOptions: { reportUnusedDisableDirectives: "error" },
    rules: Object.fromEntries(faults.map((rule) => [rule, "error"])),
  },
];
