/*
 * Supplies this device's name and colour index from the preferences store, drawing and storing
 * random ones when none exist, and derives what screens draw from them: a palette colour and badge
 * initials. Getters read the store until they have a value and then answer from memory. Setters
 * write the store first and change the remembered value only when that worked, so memory never
 * runs ahead of the store. Words and colours are drawn through one replaceable random source.
 */
#include "identity/DeviceNameUtils.h"

#include "storage/PreferencesStore.h"

#include <QRandomGenerator>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>

namespace lumadrop {

namespace {

// Opaque colours as 0xAARRGGBB. The position is what gets stored, so reordering the entries would
// recolour devices that already have an index. Raising kColorCount without adding an entry still
// compiles and leaves a zero, which is fully transparent.
constexpr std::array<quint32, DeviceNameUtils::kColorCount> kPalette = {
    0xFF4F8EF7, // blue
    0xFF8B5CF6, // violet
    0xFFF59E0B, // amber
    0xFF10B981, // green
};

// Getters return this too, since a first read may have to write the value it has just drawn.
Error writeFailed(const QString& key) {
    return Error{QStringLiteral("preferences_write_failed"),
                 QStringLiteral("The preference \"%1\" could not be stored.").arg(key)};
}

// The first user-perceived character, so a badge never shows half of a surrogate pair or an emoji
// sequence.
QString firstGrapheme(const QString& text) {
    if (text.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    // The boundary is an offset in UTF-16 units: 1 for "T", 2 for a simple emoji stored as a
    // surrogate pair. The finder answers -1 when it has no further boundary; one unit is taken
    // then, so text that is not empty never gives an empty result.
    return text.left(end > 0 ? end : 1);
}

} // namespace

DeviceNameUtils::DeviceNameUtils(PreferencesStore& store, RandomSource random)
    : _store(store)
    , _random(std::move(random)) {
    // Calling an empty std::function would throw, so the system generator stands in. A source
    // passed in has to behave like bounded(): a result from 0 up to, but not including, the bound,
    // because it is used directly as a list index.
    if (!_random)
        _random = [](quint32 bound) { return QRandomGenerator::system()->bounded(bound); };
}

Result<QString> DeviceNameUtils::getDeviceName() {
    // Tests whether a name has been loaded, not whether it has text, so an empty name is answered
    // from memory as well.
    if (_name)
        return *_name;
    // Only a missing entry makes a new name: a stored empty text is the user's (or an old version's)
    // and is kept.
    std::optional<QString> stored = _store.getString(kNameKey);
    if (!stored) {
        const QString generated = _generateName();
        // On failure the generated name is forgotten, and the next call looks in the store again
        // and draws another. Returning it anyway would show a name that changes at the next start.
        if (!_store.setString(kNameKey, generated))
            return writeFailed(kNameKey);
        stored = generated;
    }
    _name = *stored;
    return *_name;
}

// Stores the text as given, without trimming or shortening it. An empty name is accepted and
// counts as present in getDeviceName(), so it does not bring back a random one.
Result<void> DeviceNameUtils::setDeviceName(const QString& name) {
    if (!_store.setString(kNameKey, name))
        return writeFailed(kNameKey);
    _name = name;
    return Result<void>::success();
}

Result<qint64> DeviceNameUtils::getDeviceColorIndex() {
    if (_color)
        return *_color;
    std::optional<qint64> stored = _store.getInt(kColorKey);
    if (!stored) {
        // Draws from 0 to kColorCount - 1. Storing it at once keeps the colour the same after a
        // restart.
        const qint64 drawn = _random(kColorCount);
        if (!_store.setInt(kColorKey, drawn))
            return writeFailed(kColorKey);
        stored = drawn;
    }
    // A stored index outside the palette is kept as it is; colorFromIndex() clamps it when a
    // colour is needed.
    _color = *stored;
    return *_color;
}

Result<void> DeviceNameUtils::setDeviceColor(qint64 index) {
    if (!_store.setInt(kColorKey, index))
        return writeFailed(kColorKey);
    _color = index;
    return Result<void>::success();
}

// Takes two draws, adjective first, so a scripted random source has to supply them in that order.
// Draws of 0 and 0 give "SWIFT-TIGER". The hyphen is also where initials() splits, which turns
// that name into "ST".
QString DeviceNameUtils::_generateName() const {
    const QStringList& first = adjectives();
    const QStringList& second = nouns();
    const QString adjective = first.at(_random(quint32(first.size())));
    const QString noun = second.at(_random(quint32(second.size())));
    return adjective + QLatin1Char('-') + noun;
}

// Only suggests a name: nothing is stored or remembered until setDeviceName() is called. Whole
// names are redrawn until one fits, since a cut could end in the middle of a word;
// "PLATINUM-ARMADILLO", for instance, has 18 characters.
QString DeviceNameUtils::randomNameWithinRenameLimit() const {
    for (int attempt = 0; attempt < kRandomNameAttempts; ++attempt) {
        const QString name = _generateName();
        if (name.size() <= kMaxUserNameLength)
            return name;
    }
    // After the last attempt a cut name is accepted, so the call ends whatever the random source
    // returns. The words are plain ASCII, so the cut cannot split a character.
    return _generateName().left(kMaxUserNameLength);
}

quint32 DeviceNameUtils::colorFromIndex(qint64 index) {
    // Clamped while still signed: a negative index converted to size_t first would become huge and
    // read past the array. An index of -2 gives the first colour, and one beyond the end gives the
    // last.
    return kPalette[std::size_t(std::clamp<qint64>(index, 0, kColorCount - 1))];
}

namespace {

// Tells whether a letter belongs to a script whose letters connect to their neighbours. Only the
// start of the grapheme is looked at, so marks following the base letter do not change the answer.
bool joins(const QString& grapheme) {
    if (grapheme.isEmpty())
        return false;
    switch (QChar::script(grapheme.at(0).unicode())) {
    case QChar::Script_Arabic:
    case QChar::Script_Syriac:
    case QChar::Script_Nko:
    case QChar::Script_Mongolian:
    case QChar::Script_Mandaic:
    case QChar::Script_Adlam:
        return true;
    default:
        return false;
    }
}

} // namespace

QString DeviceNameUtils::initials(const QString& name) {
    // Empty parts are skipped, so "-X", "X-" and "A--B" still give letters and "-" alone gives "?".
    QStringList parts = name.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    // Reached for an empty name as well as for one made of hyphens alone, so a badge always has
    // something to draw.
    if (parts.isEmpty())
        return QStringLiteral("?");
    // Spaces do not separate parts: "My Laptop" is a single part and gives just "M".
    if (parts.size() == 1)
        return firstGrapheme(parts.first());
    // Parts after the second are ignored, so "A-B-C" gives "AB". Letters keep the case they have
    // in the name.
    const QString first = firstGrapheme(parts.at(0));
    const QString second = firstGrapheme(parts.at(1));
    // Two letters of a joining script would be drawn joined (Arabic lam and alef even as one ligature, which
    // reads as a word): a zero-width non-joiner keeps them two letters.
    if (joins(first) && joins(second))
        return first + QChar(0x200C) + second;
    return first + second;
}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The list must not become empty, as a word is picked by index. Words should contain no hyphen, or
// initials() would take both letters from the adjective. Only the finished name is stored, so
// words can be added or reordered without affecting existing names.
const QStringList& DeviceNameUtils::adjectives() {
    static const QStringList words = {
        "SWIFT",  "BOLD",     "DARK",   "NOVA",     "IRON",   "CALM",   "BRIGHT",  "WILD",   "STEEL",   "AMBER",
        "CRISP",  "DEEP",     "SHARP",  "FROST",    "ECHO",   "BLAZE",  "STORM",   "SILK",   "PRIME",   "JADE",
        "AERO",   "AGILE",    "ALERT",  "ALPHA",    "APEX",   "AQUA",   "ASHEN",   "ASTRAL", "ATOMIC",  "AURA",
        "AZURE",  "BIONIC",   "BLIND",  "BLUE",     "BRAWNY", "BRAVE",  "BRISK",   "BRONZE", "CHIEF",   "CHILL",
        "CHRONO", "CLEAR",    "CLOUD",  "COAL",     "COLD",   "COPPER", "CORAL",   "COSMIC", "CRAFT",   "CRAZY",
        "CROSS",  "CROWN",    "CRUX",   "CRYPTO",   "CYAN",   "CYBER",  "DASH",    "DAWN",   "DENSE",   "DUAL",
        "DUNE",   "DUSK",     "DUST",   "EARTH",    "ELITE",  "EMBER",  "EMPTY",   "EPIC",   "EXACT",   "EXTRA",
        "FAINT",  "FAST",     "FATAL",  "FERAL",    "FIERCE", "FINE",   "FIRE",    "FIRST",  "FLASH",   "FLEET",
        "FLINT",  "FLORA",    "FLUID",  "FLUX",     "FOCUS",  "FORCE",  "FREE",    "FRESH",  "FULL",    "FUSION",
        "GALAXY", "GAMMA",    "GHOST",  "GIANT",    "GLAD",   "GLASS",  "GLOW",    "GOLD",   "GRAND",   "GREAT",
        "GREEN",  "GRIM",     "HARD",   "HARSH",    "HAZY",   "HEAVY",  "HERO",    "HIGH",   "HOLO",    "HYDRO",
        "HYPER",  "ICE",      "ION",    "IVORY",    "JOLLY",  "JUMP",   "JUST",    "KEEN",   "KINETIC", "LIGHT",
        "LIMA",   "LION",     "LIVE",   "LONE",     "LONG",   "LOUD",   "LUCID",   "LUNAR",  "MACRO",   "MAGIC",
        "MAJOR",  "MARVEL",   "MASS",   "MAVERICK", "MEGA",   "METRO",  "MICRO",   "MIGHTY", "MINOR",   "MINT",
        "MIST",   "MOON",     "MYSTIC", "NANO",     "NEON",   "NEXUS",  "NIMBLE",  "NOBLE",  "NORTH",   "NULL",
        "OMEGA",  "ONYX",     "OPAL",   "OPTIC",    "ORBIT",  "PACE",   "PEAK",    "PEARL",  "PHASE",   "PIXEL",
        "PLAIN",  "PLATINUM", "PRO",    "PROXY",    "PULSE",  "PURE",   "QUANTUM", "QUARTZ", "QUICK",   "QUIET",
        "RADAR",  "RAPID",    "RARE",   "REAL",     "RED",    "REGAL",  "RETRO",   "RICH",   "RIFT",    "RIGID",
        "ROGUE",  "ROYAL",    "RUSTY",  "SAFE",     "SAGE",   "SILVER", "SLICK",   "SMART",  "SNAPPY",  "SOLAR",
        "SOLID",  "SONIC",    "SPARK",  "SPEED",    "STAR",   "STATIC", "STONE",   "STOUT",  "STRICT",  "STRONG"};
    return words;
}

// Follows the same rules as the adjectives. The two draws are independent and "STORM" is in both
// lists, so "STORM-STORM" is a possible name.
const QStringList& DeviceNameUtils::nouns() {
    static const QStringList words = {
        "TIGER",     "FALCON",   "WOLF",    "EAGLE",     "STORM",    "RIVER",    "HAWK",    "LYNX",    "COBRA",
        "RAVEN",     "VIPER",    "BEAR",    "SHARK",     "PANTHER",  "FOX",      "CRANE",   "BISON",   "PIKE",
        "DRAKE",     "CIPHER",   "ALIEN",   "ALLIGATOR", "ALPACA",   "ANACONDA", "ANDROID", "ANT",     "APE",
        "ARMADILLO", "AVATAR",   "BADGER",  "BANDIT",    "BASILISK", "BAT",      "BEACON",  "BEAVER",  "BEE",
        "BEETLE",    "BLADE",    "BOAR",    "BOT",       "BUG",      "BULL",     "BYTE",    "CAMEL",   "CARP",
        "CAT",       "CHEETAH",  "CHIMP",   "CHIP",      "CLOAK",    "CODEX",    "COMET",   "CONDOR",  "CORTEX",
        "COUGAR",    "COYOTE",   "CRAB",    "CROW",      "DATA",     "DEER",     "DEMON",   "DIRE",    "DODO",
        "DOG",       "DOLPHIN",  "DOVE",    "DRAGON",    "EEL",      "ELK",      "EMU",     "ENGINE",  "GATOR",
        "GECKO",     "GHOUL",    "GLIDER",  "GOAT",      "GOLEM",    "GOOSE",    "GRIFFIN", "GRIZZLY", "HACKER",
        "HARE",      "HERON",    "HOUND",   "HUSKY",     "HYDRA",    "HYENA",    "IGUANA",  "IMP",     "JACKAL",
        "JAGUAR",    "KANGAROO", "KELPIE",  "KITE",      "KIWI",     "KOALA",    "KRAKEN",  "LASER",   "LEMMING",
        "LEMUR",     "LEOPARD",  "LIZARD",  "LLAMA",     "LOCUST",   "LOGIC",    "LOTUS",   "MACAW",   "MACAQUE",
        "MAMMOTH",   "MANTIS",   "MARLIN",  "MASTIFF",   "MATRIX",   "MECHA",    "MERCURY", "MINK",    "MOLE",
        "MONKEY",    "MOOSE",    "MOTH",    "MOUSE",     "MULE",     "MUTANT",   "NINJA",   "NODE",    "NYMPH",
        "OCELOT",    "OCTOPUS",  "ORCA",    "OSTRICH",   "OTTER",    "OWL",      "OX",      "PANDA",   "PARROT",
        "PEGASUS",   "PELICAN",  "PENGUIN", "PHANTOM",   "PHOENIX",  "PIGEON",   "PIRANHA", "GLITCH",  "PUMA",
        "PUP",       "PYTHON",   "QUAIL",   "RACCOON",   "RAM",      "RAPTOR",   "RAT",     "RAY",     "REBEL",
        "RHINO",     "ROBOT",    "ROOK",    "SABER",     "SCALAR",   "SCORPION", "SEAL",    "SHEEP",   "SLOTH",
        "SNAKE",     "SNIPER",   "SPARROW", "SPECTER",   "SPIDER",   "SPRITE",   "SQUID",   "STAG",    "STALLION",
        "STINGRAY",  "SWAN",     "SWARM",   "SYNTH",     "TALON",    "THORN",    "TREX",    "TOAD",    "TORTOISE",
        "TOUCAN",    "TROUT",    "TURKEY",  "TURTLE",    "UNICORN",  "URSA",     "VAMPIRE", "VIRUS",   "VERTEX",
        "WALRUS",    "WASP",     "WEASEL",  "WHALE",     "WORM",     "WRAITH",   "WYRM",    "YAK",     "YETI",
        "ZEBRA",     "ZEPHYR"};
    return words;
}

} // namespace lumadrop
