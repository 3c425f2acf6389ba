// The skin file parser of tcBenchMaster: expat driving the context/element
// tables of skin_grammar.cpp, with included files through external entities.
#include "gui_log.h"
#include "skin_grammar.h"
#include "tcbench.h"

#include <QFile>
#include <array>
#include <cstring>
#include <expat.h>
#include <memory>

// Context table lookup, defined with the tables.
tcSkinElementTable skinContextElements(int context);

namespace {
struct ExpatFree
{
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
};
using ExpatPtr = std::unique_ptr<XML_ParserStruct, ExpatFree>;
constexpr int kBufferSize = 10000;
constexpr int kMaxIncludeDepth = 8;
} // namespace

// State shared by the expat callbacks through user data; one instance serves the main file and
// every included file, so depth and stack continue across includes.
struct tcSkinParser
{
    tcBenchMaster &master;
    // The parser currently fed with data; swapped while an include is parsed so line numbers in
    // reports come from the file being read.
    XML_Parser current = nullptr;
    std::array<tcSkinStackEntry, tcBenchMaster::MAX_DEPTH> stack{};
    int depth = 0;
    int too_deep_line = 0; // first line where the nesting limit was passed
    int include_depth = 0;

    explicit tcSkinParser(tcBenchMaster &m) : master(m) {}

    static void XMLCALL onStart(void *ud, const XML_Char *name, const XML_Char **attrs);
    static void XMLCALL onEnd(void *ud, const XML_Char *name);
    static int XMLCALL onExternal(XML_Parser p, const XML_Char *context, const XML_Char *base,
                                  const XML_Char *system_id, const XML_Char *public_id);
    int parse_file(XML_Parser p, const QString &path);
};

void XMLCALL tcSkinParser::onStart(void *ud, const XML_Char *name, const XML_Char **attrs)
{
    auto *sp = static_cast<tcSkinParser *>(ud);
    // depth rises even past the limit so onEnd stays balanced; such elements get no entry, since
    // their index would fall outside the stack.
    ++sp->depth;
    if (sp->depth >= tcBenchMaster::MAX_DEPTH) {
        if (!sp->too_deep_line)
            sp->too_deep_line = int(XML_GetCurrentLineNumber(sp->current));
        return;
    }
    const tcSkinStackEntry &parent = sp->stack[sp->depth - 1];
    tcSkinStackEntry &entry = sp->stack[sp->depth];
    entry = {};
    // The parent's context chooses which child elements are allowed; an empty table leaves this
    // element ignored.
    const tcSkinElementTable table = skinContextElements(parent.context);
    if (table.empty())
        return; // ignored with its subtree
    entry.context = SKIN_CTX_LEAF;
    const tcSkinElement *el = nullptr;
    // Linear search; the first row with the element name wins, and an unknown name is ignored
    // together with its subtree.
    for (const tcSkinElement &e : table) {
        if (std::strcmp(e.name, name) == 0) {
            el = &e;
            break;
        }
    }
    if (!el) {
        entry.context = SKIN_CTX_IGNORED;
        return;
    }
    el->handler(sp->master, parent, entry, name, attrs);
    if (entry.context == SKIN_CTX_IGNORED || !entry.object)
        return;
    // The outer loop runs over the table, so setters run in table order, not in the order
    // attributes appear in the element.
    for (const tcSkinAttr &a : el->attrs)
        for (const XML_Char **at = attrs; at[0]; at += 2)
            if (std::strcmp(a.name, at[0]) == 0)
                a.set(sp->master, entry, at[1]);
}

// Entries past the limit were never filled; the lower guard keeps depth at the document or above.
void XMLCALL tcSkinParser::onEnd(void *ud, const XML_Char *)
{
    auto *sp = static_cast<tcSkinParser *>(ud);
    if (sp->depth < tcBenchMaster::MAX_DEPTH)
        sp->stack[sp->depth] = {};
    if (sp->depth > 0)
        --sp->depth;
}

int XMLCALL tcSkinParser::onExternal(XML_Parser p, const XML_Char *context, const XML_Char *, const XML_Char *system_id,
                                     const XML_Char *)
{
    auto *sp = static_cast<tcSkinParser *>(XML_GetUserData(p));
    // The entity's own context marks it open, so expat refuses an include
    // that references itself.
    ExpatPtr child{XML_ExternalEntityParserCreate(p, context, nullptr)};
    if (!child) {
        sp->master.report("Couldn't allocate memory for XML parser");
        return XML_STATUS_ERROR;
    }
    // Too deep or unresolved includes are skipped with XML_STATUS_OK, so the including file keeps
    // parsing.
    if (sp->include_depth >= kMaxIncludeDepth) {
        sp->master.report("ERROR: Included files nested too deep on line %d of the skin file.",
                          int(XML_GetCurrentLineNumber(p)));
        return XML_STATUS_OK;
    }
    // No fallback to the shared folder; a missing file still yields a path, and parse_file then
    // reports that it cannot be opened.
    const std::optional<QString> path = sp->master.resolve_skin_file(system_id, false);
    if (!path)
        return XML_STATUS_OK;
    // current switches to the child for the include's duration so current_line reports the
    // included file's lines, then returns to the includer.
    XML_Parser outer = sp->current;
    ++sp->include_depth;
    sp->current = child.get();
    sp->parse_file(child.get(), *path); // its own failure does not fail the includer
    sp->current = outer;
    --sp->include_depth;
    return XML_STATUS_OK;
}

// Feeds the file to p in kBufferSize chunks; returns 0 only when the final chunk parsed without
// error, otherwise -1.
int tcSkinParser::parse_file(XML_Parser p, const QString &path)
{
    const QByteArray shown = path.toLocal8Bit();
    master.report("Entering file \"%s\"\n", shown.constData());
    int rc = -1;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        for (;;) {
            void *buf = XML_GetBuffer(p, kBufferSize);
            if (!buf) {
                master.report("XML memory allocation error at line %d:%s of the skin file.",
                              int(XML_GetCurrentLineNumber(p)), XML_ErrorString(XML_GetErrorCode(p)));
                break;
            }
            const qint64 n = f.read(static_cast<char *>(buf), kBufferSize);
            if (n < 0) {
                master.report("XML file read error");
                break;
            }
            // done marks the last chunk: a 25000-byte file is read as 10000, 10000 and 5000 bytes,
            // the last read leaving the file at end.
            const bool done = n == 0 || f.atEnd();
            if (XML_ParseBuffer(p, int(n), done) == XML_STATUS_ERROR) {
                master.report("Parse error at line %d:%s of the skin file.", int(XML_GetCurrentLineNumber(p)),
                              XML_ErrorString(XML_GetErrorCode(p)));
                break;
            }
            // The start handler cannot stop expat, so passing the nesting limit is detected here
            // after the chunk, and parsing stops at that chunk boundary.
            if (depth >= tcBenchMaster::MAX_DEPTH || too_deep_line) {
                master.report("XML nesting exceeded max depth at line %d of the skin file.",
                              too_deep_line ? too_deep_line : int(XML_GetCurrentLineNumber(p)));
                break;
            }
            if (done) {
                rc = 0;
                break;
            }
        }
    } else {
        master.report("ERROR: Cannot open \"%s\": %s", shown.constData(), f.errorString().toLocal8Bit().constData());
    }
    master.report("Leaving file \"%s\"\n", shown.constData());
    return rc;
}

int tcBenchMaster::current_line() const
{
    return m_parser && m_parser->current ? int(XML_GetCurrentLineNumber(m_parser->current)) : 0;
}

int tcBenchMaster::load_skin()
{
    clear();
    report("Opening skin file");
    m_index_counter = FIRST_INDEX;
    reset_tables();
    // The builtin fonts exist before parsing, so a later font_entry call with the same name
    // returns and modifies them.
    add_builtin_fonts();
    m_last_radio_group = nullptr;

    int rc = -1;
    ExpatPtr parser{XML_ParserCreate(nullptr)};
    if (!parser) {
        report("Couldn't allocate memory for XML parser");
    } else {
        tcSkinParser sp(*this);
        sp.stack[0].context = SKIN_CTX_DOCUMENT;
        sp.current = parser.get();
        XML_SetUserData(parser.get(), &sp);
        XML_SetElementHandler(parser.get(), &tcSkinParser::onStart, &tcSkinParser::onEnd);
        XML_SetExternalEntityRefHandler(parser.get(), &tcSkinParser::onExternal);
        // m_parser points at a stack object and is cleared before sp ends, so current_line only
        // reads it during parse_file.
        m_parser = &sp;
        rc = sp.parse_file(parser.get(), skin_file());
        m_parser = nullptr;
    }
    if (rc != 0) {
        report("ERROR: Loading the skin file");
        qCWarning(lcSkin) << "skin load failed:" << skin_file();
        return -1;
    }
    // The builtin records may have been changed by the skin, so the fonts are read only after a
    // successful parse.
    if (tcFontRecord *h = find_font("ZUZAD_HFONT"))
        m_hfont = h->font;
    if (tcFontRecord *m = find_font("ZUZAD_MONOFONT"))
        m_monofont = m->font;
    for (size_t i = 0; i < m_objects.size(); ++i)
        m_objects[i]->prepare();
    return 0;
}
