/*
 * Checks a skin folder without a window. A tcSkinCheckBench loads the skin, and its vreport
 * override turns each loader message into a tcSkinReport tagged with the innermost file being
 * parsed. checkSkin keeps the reports that read as errors or warnings. Only when the load succeeds
 * does skinObjectProblems go on to check the BKGRND image, every binding of every group against
 * the bench's objects, and each object's images against the frame counts its kind draws.
 * rn38CheckSkin prints the result and turns it into an exit code.
 */
#include "skincheck.h"

#include "model/bindings.h"
#include "gui/gui_button.h"
#include "gui/gui_checkbox.h"
#include "gui/gui_image.h"
#include "gui/gui_knob.h"
#include "gui/gui_label.h"
#include "gui/gui_lamp.h"
#include "gui/gui_meter.h"
#include "gui/gui_radio.h"
#include "gui/gui_slider.h"

#include <QFileInfo>
#include <QImageReader>
#include <QTextStream>

#include <cstdio>

namespace {

// Maps a kind value to the short word used in every message; any kind outside the switch reads
// "unknown".
const char *kindName(int kind)
{
    switch (kind) {
    case GUI_KIND_BUTTON: return "button";
    case GUI_KIND_LAMP: return "lamp";
    case GUI_KIND_CHECKBOX: return "checkbox";
    case GUI_KIND_DISPLAY: return "display";
    case GUI_KIND_KNOB: return "knob";
    case GUI_KIND_SLIDER: return "slider";
    case GUI_KIND_COMBO: return "combo";
    case GUI_KIND_LISTBOX: return "listbox";
    case GUI_KIND_RADIOGROUP: return "radiogroup";
    case GUI_KIND_RADIOITEM: return "radioitem";
    case GUI_KIND_METER: return "meter";
    case GUI_KIND_APGRAPH: return "ap_graph";
    case GUI_KIND_DYNGRAPH: return "dyngraph";
    case GUI_KIND_LABEL: return "label";
    case GUI_KIND_IMAGE: return "image";
    default: return "unknown";
    }
}

QString idOf(const tcGuiObject &o) { return QString::fromUtf8(o.id().c_str()); }

// An image an object draws from: it must have a picture, and `frames`
// (when not 0) is the smallest number of sections that object shows.
void checkImage(QStringList &out, const tcGuiObject &o, const char *role, const tcGuiImage *img, int frames,
                bool exact = false)
{
    // A null image is reported under the owning object's id, since there is no image id to name.
    if (!img) {
        out << QStringLiteral("image: %1 %2 has no %3 image").arg(kindName(o.kind()), idOf(o), role);
        return;
    }
    // Every later message names the image by its own id, its role and the id of the object that
    // owns it.
    const QString name = QStringLiteral("%1 \"%2\" (%3 of %4)").arg(kindName(o.kind()), idOf(*img), role, idOf(o));
    // Without a pixmap the section checks are not run.
    if (!img->has_pixmap()) {
        out << QStringLiteral("image: %1: no picture from \"%2\"").arg(name, img->m_file);
        return;
    }
    // With exact set, the count must equal frames; otherwise frames is a minimum, and 0 skips this
    // test. For example, a knob image of 20 sections checked against 26 gives "has 20 sections,
    // needs at least 26".
    const int sections = img->sections();
    if (frames && (exact ? sections != frames : sections < frames))
        out << QStringLiteral("image: %1 has %2 sections, needs %3%4")
                   .arg(name)
                   .arg(sections)
                   .arg(exact ? "" : "at least ")
                   .arg(frames);
    // This runs whatever the count test gave: the width must split evenly, so a 130 pixel strip of
    // 6 sections is reported because 130 % 6 is 4.
    if (img->m_w % sections != 0)
        out << QStringLiteral("image: %1 is %2 pixels wide, not a multiple of its %3 sections")
                   .arg(name)
                   .arg(img->m_w)
                   .arg(sections);
}

} // namespace

// Only the opening words decide, and the prefixes are case-sensitive. Any other text, including
// the Entering and Leaving lines, counts as progress.
bool tcSkinReport::isProblem() const
{
    return text.startsWith(QLatin1String("ERROR")) || text.startsWith(QLatin1String("WARNING"))
           || text.startsWith(QLatin1String("Parse error")) || text.startsWith(QLatin1String("XML "))
           || text.startsWith(QLatin1String("Couldn't"));
}

void tcSkinCheckBench::vreport(const char *fmt, va_list args)
{
    // A message longer than the buffer is cut short by vsnprintf before it is trimmed.
    char buf[2048];
    std::vsnprintf(buf, sizeof buf, fmt, args);
    const QString text = QString::fromLocal8Bit(buf).trimmed();
    // The loader names every file it enters and leaves; keep the stack so
    // each message carries the file it belongs to.
    static const QLatin1String entering("Entering file \""), leaving("Leaving file \"");
    // On entering, the bare file name (path and closing quote removed) is pushed, and the Entering
    // line itself is then recorded under that new file with the current line.
    if (text.startsWith(entering)) {
        m_files << QFileInfo(text.mid(entering.size()).chopped(1)).fileName();
    } else if (text.startsWith(leaving) && !m_files.isEmpty()) {
        m_reports.append({m_files.last(), 0, text});
        m_files.removeLast();
        return;
    }
    // Any other message takes the innermost file and the loader's current_line(). Outside any file
    // these are empty and 0, which checkSkin prints as "skin".
    m_reports.append({m_files.isEmpty() ? QString() : m_files.last(), m_files.isEmpty() ? 0 : current_line(), text});
}

QStringList skinObjectProblems(const tcBenchMaster &bench)
{
    QStringList out;
    // A missing or non-image BKGRND is reported, but the remaining checks still run.
    const tcGuiObject *bk = bench.find_object("BKGRND");
    if (!bk || bk->kind() != GUI_KIND_IMAGE)
        out << QStringLiteral("binding: no \"BKGRND\" image: the program refuses the skin");

    for (const tcGroupBindings &g : allGroupBindings()) {
        for (const tcBinding &b : g.bindings) {
            const tcGuiObject *o = bench.find_object(b.objectId);
            // A missing object reports the kind and tag the binding expects. An object that is
            // present is judged by bindingKindFits rather than by plain kind equality.
            if (!o)
                out << QStringLiteral("binding: %1 group: no object \"%2\" (%3, tag %4)")
                           .arg(g.name, b.objectId, kindName(b.kind))
                           .arg(b.tag);
            else if (!bindingKindFits(b, o->kind()))
                // The program binds it all the same (drawn, with its own kind's
                // callback) but it does not do what the binding means.
                out << QStringLiteral("binding: %1 group: \"%2\" is a %3, expected a %4: drawn, but it does not "
                                      "work as one")
                           .arg(g.name, b.objectId, kindName(o->kind()), kindName(b.kind));
        }
    }

    // Per-kind image checks follow; the numbers are the fewest sections each kind needs. Kinds not
    // listed are not checked.
    for (const auto &ptr : bench.objects()) {
        const tcGuiObject &o = *ptr;
        switch (o.kind()) {
        case GUI_KIND_KNOB: {
            const auto &k = static_cast<const tcGuiKnob &>(o);
            // Ring knobs draw frame 0 or 1 and one overlay per LED bit
            // (frames 5 to 25); a plain knob needs at least two positions.
            checkImage(out, o, "knob", k.m_image, k.m_style == tcGuiKnob::SIMPLE ? 2 : 26);
            break;
        }
        case GUI_KIND_SLIDER: {
            const auto &s = static_cast<const tcGuiSlider &>(o);
            // The rail needs at least one section and the thumb only a picture. When both exist,
            // their section counts must agree.
            checkImage(out, o, "rail", s.m_rail, 1);
            checkImage(out, o, "thumb", s.m_thumb, 0);
            if (s.m_rail && s.m_thumb && s.m_thumb->sections() != s.m_rail->sections())
                out << QStringLiteral("image: slider %1: thumb and rail differ in sections").arg(idOf(o));
            break;
        }
        // Buttons need at least 12 sections, check boxes and radio items 6, and lamps 2. A null
        // image on any of these is reported.
        case GUI_KIND_BUTTON: checkImage(out, o, "button", static_cast<const tcGuiButton &>(o).m_image, 12); break;
        case GUI_KIND_CHECKBOX:
            checkImage(out, o, "check box", static_cast<const tcGuiCheckBox &>(o).m_image, 6);
            break;
        case GUI_KIND_RADIOITEM:
            checkImage(out, o, "radio item", static_cast<const tcGuiRadioItem &>(o).m_image, 6);
            break;
        case GUI_KIND_LAMP: checkImage(out, o, "lamp", static_cast<const tcGuiLamp &>(o).m_image, 2); break;
        case GUI_KIND_METER: {
            const auto &m = static_cast<const tcGuiMeter &>(o);
            // Meter bar and overload images must have exactly 6 sections, while the background is
            // checked only for a picture.
            checkImage(out, o, "bar", m.m_bar_image, 6, true);
            checkImage(out, o, "ovr", m.m_lamp_image, 6, true);
            checkImage(out, o, "bg", m.m_bg_image, 0);
            break;
        }
        // Labels and radio groups may have no background image, and only one that is set gets
        // checked.
        case GUI_KIND_LABEL:
            if (const tcGuiImage *img = static_cast<const tcGuiLabel &>(o).m_image)
                checkImage(out, o, "background", img, 0);
            break;
        case GUI_KIND_RADIOGROUP:
            if (const tcGuiImage *img = static_cast<const tcGuiRadioGroup &>(o).m_bg_image)
                checkImage(out, o, "background", img, 0);
            break;
        case GUI_KIND_IMAGE: {
            const auto &img = static_cast<const tcGuiImage &>(o);
            // An image object without a pixmap is reported, and its double-density file is not
            // looked at.
            if (!img.has_pixmap()) {
                out << QStringLiteral("image: \"%1\": no picture from \"%2\"").arg(idOf(o), img.m_file);
                break;
            }
            // The double-density picture is used only at exactly twice the size.
            const QString hi = tcGuiImage::double_density_path(img.m_file);
            // Only an existing double-density file is compared. If QImageReader cannot read it,
            // the size is invalid and never equals the wanted one. A 300x200 image wants 600x400.
            if (QFileInfo(hi).isFile()) {
                const QSize size = QImageReader(hi).size();
                const QSize want(2 * img.m_w, 2 * img.m_h);
                if (size != want)
                    out << QStringLiteral("image: \"%1\": \"%2\" is %3x%4 pixels, not twice the %5x%6 of \"%7\"")
                               .arg(idOf(o), QFileInfo(hi).fileName())
                               .arg(size.width())
                               .arg(size.height())
                               .arg(img.m_w)
                               .arg(img.m_h)
                               .arg(QFileInfo(img.m_file).fileName());
            }
            break;
        }
        default: break;
        }
    }
    // Identical lines are folded into one, keeping the first occurrence and the order.
    out.removeDuplicates();
    return out;
}

tcSkinCheckResult checkSkin(const QString &folder)
{
    tcSkinCheckResult r;
    tcSkinCheckBench bench(folder);
    // load_skin returns 0 on success.
    r.loaded = bench.load_skin() == 0;
    r.reports = bench.reports();
    r.objects = int(bench.objects().size());
    // Each problem report becomes "file:line: text", or "file: text" when its line is 0, with
    // "skin" printed for an empty file name.
    for (const tcSkinReport &rep : r.reports)
        if (rep.isProblem())
            r.problems << (rep.line ? QStringLiteral("%1:%2: %3").arg(rep.file).arg(rep.line).arg(rep.text)
                                    : QStringLiteral("%1: %2").arg(
                                        rep.file.isEmpty() ? QStringLiteral("skin") : rep.file, rep.text));
    // Object checks need a loaded bench; after a failed load only the loader's problems remain.
    if (r.loaded)
        r.problems << skinObjectProblems(bench);
    return r;
}

int rn38CheckSkin(const QString &folder, QTextStream &out)
{
    const tcSkinCheckResult r = checkSkin(folder);
    // The problems are printed first in either case.
    for (const QString &p : r.problems)
        out << p << "\n";
    // A failed load returns 1 whatever the count. Otherwise the result is 2 for any problem and 0
    // for none; one problem prints "1 problem" and returns 2.
    if (!r.loaded) {
        out << "skin \"" << folder << "\": does not load\n";
        out.flush();
        return 1;
    }
    out << "skin \"" << folder << "\": " << r.objects << " objects, " << r.problems.size() << " problem"
        << (r.problems.size() == 1 ? "" : "s") << "\n";
    out.flush();
    return r.problems.isEmpty() ? 0 : 2;
}
