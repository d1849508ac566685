#!/usr/bin/env python3
"""Compiles the message catalogue: data/_meta.json and data/<locale>.json into C++ tables and typed accessors.

Usage: gen_catalogue.py [--platform NAME] DATA_DIR OUT_DIR   (writes AppLocalizationsAccessors.inc and
                                                             AppLocalizationsCatalogue.cpp)
       gen_catalogue.py --check DATA_DIR                     (validates only, every platform's overlay too)

A locale without a data file is compiled as a copy of English and flagged, so the build keeps working while a
translation is being written; any other problem in a data file fails with every problem listed.

A platform's overlay, DATA_DIR/NAME/<locale>.json, replaces a few texts for the build of that platform (texts
that name another system's parts). Every locale has one, all with the same keys; each text follows the rules of
the key it replaces.
"""

import json
import os
import re
import sys

# Every variant, in the order the lookup reports them; "en" is the reference.
LOCALES = [
    "ar", "bn", "cs", "da", "de", "el", "en", "es", "fi", "fr", "hi", "hu", "id", "it", "ja", "ko", "ms", "nl",
    "no", "pl", "pt", "ro", "ru", "sv", "th", "tr", "uk", "vi", "zh", "zh_TW",
]
REFERENCE = "en"
PLACEHOLDER = re.compile(r"\{([A-Za-z_][A-Za-z0-9_]*)\}")
IDENTIFIER = re.compile(r"^[a-z][A-Za-z0-9]*$")
ARG_TYPES = {"text": "const QString&", "int": "qint64"}
PLURAL_FORMS = ("one", "other")


class CatalogueError(Exception):
    pass


def _load_json(path, problems):
    def no_duplicates(pairs):
        seen = {}
        for key, value in pairs:
            if key in seen:
                problems.append("%s: key '%s' appears twice" % (os.path.basename(path), key))
            seen[key] = value
        return seen

    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f, object_pairs_hook=no_duplicates)
    except (OSError, ValueError) as e:
        problems.append("%s: not readable as UTF-8 JSON: %s" % (os.path.basename(path), e))
        return None


def load_meta(data_dir):
    problems = []
    meta = _load_json(os.path.join(data_dir, "_meta.json"), problems)
    if problems:
        raise CatalogueError("\n".join(problems))
    if not isinstance(meta, dict) or not meta:
        raise CatalogueError("_meta.json: expected a non-empty object")
    keys = []
    for key, info in meta.items():
        where = "_meta.json: %s" % key
        if not IDENTIFIER.match(key):
            problems.append("%s: not a valid accessor name" % where)
            continue
        args = info.get("args")
        if not isinstance(args, list) or any(
            not (isinstance(a, list) and len(a) == 2 and a[1] in ARG_TYPES and IDENTIFIER.match(a[0])) for a in args
        ):
            problems.append("%s: args must be a list of [name, \"text\"|\"int\"]" % where)
            continue
        names = [a[0] for a in args]
        if len(set(names)) != len(names):
            problems.append("%s: repeated argument name" % where)
        plural = info.get("plural")
        if plural is not None and dict(args).get(plural) != "int":
            problems.append("%s: plural argument '%s' must be an int argument" % (where, plural))
        optional = info.get("optional", [])
        if not set(optional) <= set(names):
            problems.append("%s: optional names an unknown argument" % where)
        unknown = set(info) - {"args", "plural", "optional"}
        if unknown:
            problems.append("%s: unknown fields %s" % (where, sorted(unknown)))
        keys.append(
            {"key": key, "args": [tuple(a) for a in args], "plural": plural, "optional": set(optional)}
        )
    if problems:
        raise CatalogueError("\n".join(problems))
    return keys


def _placeholders(text):
    return set(PLACEHOLDER.findall(text))


def check_locale(name, data, keys, partial=False):
    """Returns the problems of one locale's data against the key descriptions; a partial one (an overlay) may
    leave keys out."""
    problems = []
    if not isinstance(data, dict):
        return ["%s: expected a JSON object of messages" % name]
    wanted = [k["key"] for k in keys]
    missing = [] if partial else [k for k in wanted if k not in data]
    extra = sorted(set(data) - set(wanted))
    if missing:
        problems.append("%s: missing keys: %s" % (name, ", ".join(missing)))
    if extra:
        problems.append("%s: unknown keys: %s" % (name, ", ".join(extra)))
    for k in keys:
        key = k["key"]
        if key not in data:
            continue
        value = data[key]
        declared = {a for a, _ in k["args"]}
        required = declared - k["optional"]
        if k["plural"]:
            if not isinstance(value, dict):
                problems.append("%s: %s: a plural message needs an object with \"one\" and \"other\"" % (name, key))
                continue
            for form in PLURAL_FORMS:
                if form not in value:
                    problems.append("%s: %s: the \"%s\" form is missing" % (name, key, form))
            stray = sorted(set(value) - set(PLURAL_FORMS))
            if stray:
                problems.append("%s: %s: only \"one\" and \"other\" are used, found %s" % (name, key, stray))
            forms = {f: value[f] for f in PLURAL_FORMS if f in value}
        else:
            forms = {None: value}
        for form, text in forms.items():
            where = "%s: %s%s" % (name, key, "" if form is None else " (%s)" % form)
            if not isinstance(text, str):
                problems.append("%s: expected a string" % where)
                continue
            if not text.strip():
                problems.append("%s: empty text" % where)
                continue
            found = _placeholders(text)
            # The "one" form may spell the count out ("1 file") wherever the language's "one" is only ever 1.
            needed = required - {k["plural"]} if form == "one" else required
            if found - declared:
                problems.append("%s: unknown placeholders %s (allowed: %s)" % (
                    where, _braced(found - declared), _braced(declared) or "none"))
            if needed - found:
                problems.append("%s: placeholders missing: %s" % (where, _braced(needed - found)))
            rest = PLACEHOLDER.sub("", text)
            if "{" in rest or "}" in rest:
                problems.append("%s: stray brace (placeholders are written like {device})" % where)
    return problems


def _braced(names):
    return ", ".join("{%s}" % n for n in sorted(names))


def load_catalogue(data_dir):
    """Returns (keys, {locale: (messages, is_fallback_copy)}, warnings) or raises CatalogueError."""
    keys = load_meta(data_dir)
    problems, warnings, variants = [], [], {}
    known_files = {"_meta.json"} | {"%s.json" % loc for loc in LOCALES}
    for entry in sorted(os.listdir(data_dir)):
        if entry.endswith(".json") and entry not in known_files:
            problems.append("%s: not a variant of the catalogue (variants: %s)" % (entry, " ".join(LOCALES)))
    reference_path = os.path.join(data_dir, REFERENCE + ".json")
    if not os.path.exists(reference_path):
        raise CatalogueError("%s.json: the reference catalogue is missing" % REFERENCE)
    untranslated = []
    for loc in LOCALES:
        path = os.path.join(data_dir, loc + ".json")
        if not os.path.exists(path):
            untranslated.append(loc)
            continue
        data = _load_json(path, problems)
        if data is None:
            continue
        found = check_locale(loc, data, keys)
        problems.extend(found)
        if not found:
            variants[loc] = (data, False)
    if problems:
        raise CatalogueError("\n".join(problems))
    if untranslated:
        warnings.append("no translation yet for %s: built as copies of the English texts" % " ".join(untranslated))
    for loc in LOCALES:
        if loc not in variants:
            variants[loc] = (variants[REFERENCE][0], True)
    return keys, variants, warnings


def overlay_platforms(data_dir):
    return sorted(e for e in os.listdir(data_dir) if os.path.isdir(os.path.join(data_dir, e)))


def load_overlay(data_dir, platform, keys):
    """Returns {locale: messages} of a platform's overlay or raises CatalogueError."""
    folder = os.path.join(data_dir, platform)
    if not os.path.isdir(folder):
        raise CatalogueError("%s: no overlay for this platform" % platform)
    problems, overlays = [], {}
    known_files = {"%s.json" % loc for loc in LOCALES}
    for entry in sorted(os.listdir(folder)):
        if entry not in known_files:
            problems.append("%s/%s: not a variant of the catalogue" % (platform, entry))
    for loc in LOCALES:
        name = "%s/%s" % (platform, loc)
        path = os.path.join(folder, loc + ".json")
        if not os.path.exists(path):
            problems.append("%s.json: missing (every locale needs the overlay's texts)" % name)
            continue
        data = _load_json(path, problems)
        if data is None:
            continue
        found = check_locale(name, data, keys, partial=True)
        problems.extend(found)
        if not found:
            overlays[loc] = data
    reference = overlays.get(REFERENCE)
    if reference is not None:
        for loc, data in overlays.items():
            if set(data) != set(reference):
                problems.append("%s/%s: keys differ from %s/%s.json: %s" % (
                    platform, loc, platform, REFERENCE, ", ".join(sorted(set(data) ^ set(reference)))))
    if problems:
        raise CatalogueError("\n".join(problems))
    return overlays


def apply_overlay(variants, overlays):
    merged = {}
    for loc, (messages, fallback) in variants.items():
        replaced = dict(messages)
        replaced.update(overlays[loc])
        merged[loc] = (replaced, fallback)
    return merged


def _cpp_string(text):
    out = []
    for ch in text:
        code = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif 0x20 <= code < 0x7F and ch != "?":  # "?" is escaped so no trigraph can form
            out.append(ch)
        elif code <= 0xFFFF:
            out.append("\\u%04X" % code)
        else:
            out.append("\\U%08X" % code)
    return 'u"' + "".join(out) + '"'


def _signature(k):
    return ", ".join("%s %s" % (ARG_TYPES[t], a) for a, t in k["args"])


def render_accessors(keys):
    lines = ["// Generated by src/l10n/gen_catalogue.py from src/l10n/data/_meta.json. Do not edit.", ""]
    for k in keys:
        lines.append("QString %s(%s) const;" % (k["key"], _signature(k)))
    return "\n".join(lines) + "\n"


def render_catalogue(keys, variants):
    out = [
        "// Generated by src/l10n/gen_catalogue.py from src/l10n/data. Do not edit.",
        '#include "l10n/AppLocalizations.h"',
        "",
        "namespace lumadrop {",
        "",
        "namespace {",
        "",
    ]
    for loc in LOCALES:
        messages, fallback = variants[loc]
        out.append("// %s%s" % (loc, " (copy of English: no translation yet)" if fallback else ""))
        out.append("const char16_t* const k_%s[][2] = {" % loc)
        for k in keys:
            value = messages[k["key"]]
            if k["plural"]:
                out.append("    {%s, %s}," % (_cpp_string(value["one"]), _cpp_string(value["other"])))
            else:
                out.append("    {nullptr, %s}," % _cpp_string(value))
        out.append("};")
        out.append("")
    out.append("} // namespace")
    out.append("")
    out.append("const AppLocalizations::Variant AppLocalizations::_variants[] = {")
    for loc in LOCALES:
        out.append('    {"%s", %s, k_%s},' % (loc, "true" if variants[loc][1] else "false", loc))
    out.append("};")
    out.append("const int AppLocalizations::_variantCount = %d;" % len(LOCALES))
    out.append("")
    out.append("const char* const AppLocalizations::_keyNames[] = {")
    for k in keys:
        out.append('    "%s",' % k["key"])
    out.append("};")
    out.append("const int AppLocalizations::_keyCount = %d;" % len(keys))
    out.append("")
    for index, k in enumerate(keys):
        out.append("QString AppLocalizations::%s(%s) const {" % (k["key"], _signature(k)))
        if not k["args"]:
            out.append("    return _text(%d).toString();" % index)
        else:
            values = ", ".join(
                '{u"%s", %s}' % (a, a if t == "text" else "QString::number(%s)" % a) for a, t in k["args"]
            )
            pattern = "_pluralText(%d, %s)" % (index, k["plural"]) if k["plural"] else "_text(%d)" % index
            out.append("    return _fill(%s, {%s});" % (pattern, values))
        out.append("}")
        out.append("")
    out.append("} // namespace lumadrop")
    return "\n".join(out) + "\n"


def _write(path, content):
    with open(path, "w", encoding="utf-8") as f:
        f.write(content)


def main(argv):
    argv = list(argv)
    platform = None
    if len(argv) >= 3 and argv[1] == "--platform":
        platform = argv[2]
        del argv[1:3]
    check_only = len(argv) == 3 and argv[1] == "--check"
    if not check_only and len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    data_dir = argv[2] if check_only else argv[1]
    try:
        keys, variants, warnings = load_catalogue(data_dir)
        for name in overlay_platforms(data_dir) if check_only else ([platform] if platform else []):
            overlays = load_overlay(data_dir, name, keys)
            if not check_only:
                # The copies of English for untranslated locales take English's overlay texts.
                for loc, (_, fallback) in variants.items():
                    if fallback:
                        overlays[loc] = overlays[REFERENCE]
                variants = apply_overlay(variants, overlays)
    except CatalogueError as e:
        print("message catalogue: invalid data in %s:\n%s" % (data_dir, e), file=sys.stderr)
        return 1
    for w in warnings:
        print("message catalogue: warning: %s" % w, file=sys.stderr)
    if check_only:
        return 0
    out_dir = argv[2]
    os.makedirs(out_dir, exist_ok=True)
    _write(os.path.join(out_dir, "AppLocalizationsAccessors.inc"), render_accessors(keys))
    _write(os.path.join(out_dir, "AppLocalizationsCatalogue.cpp"), render_catalogue(keys, variants))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
