/*
 * Turns Markdown text into HTML with cmark-gfm: register the extensions, attach them to a parser,
 * feed it UTF-8, render, then free.
 */
#include "TovraniProduct/About/Markdown.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <mutex>

namespace tovrani {

QString markdownToHtml(const QString& markdown)
{
    static std::once_flag registered;
    // The registry is shared by the whole process; call_once makes simultaneous first callers wait
    // until it is filled.
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });

    const QByteArray source = markdown.toUtf8();
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_DEFAULT);
    cmark_llist* extensions = nullptr;
    for (const char* name : {"table", "autolink", "strikethrough", "tasklist", "tagfilter"}) {
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser, extension);
    }
    cmark_parser_feed(parser, source.constData(), size_t(source.size()));
    cmark_node* document = cmark_parser_finish(parser);
    // This list belongs to the parser, so the parser is freed only after rendering.
    extensions = cmark_parser_get_syntax_extensions(parser);
    char* html = cmark_render_html(document, CMARK_OPT_DEFAULT, extensions);
    // Copies the text, so the C buffer can be released next.
    const QString result = QString::fromUtf8(html);
    std::free(html);
    cmark_node_free(document);
    cmark_parser_free(parser);
    return result;
}

} // namespace tovrani
