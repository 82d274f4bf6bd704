#!/usr/bin/env python3
"""Turns a stored form definition (a Designer .ui file in forms/) into a C++
header of neutral code: a struct Forms::<form>Controls with one member per
named control and a Load() that creates the controls as vcl types on a form and sets the stored
properties of the form and of each control, in the order of the file.

Usage: formgen.py FORM.ui OUTPUT.h
"""

import os
import sys
import xml.etree.ElementTree as ElementTree

ENUMS = {
    "BorderStyle": ("SetBorderStyle", "vcl::TBorderStyle"),
    "Position": ("SetPosition", "vcl::TPosition"),
}
BOOLS = {
    "visible": "SetVisible",
    "readOnly": "SetReadOnly",
    "Transparent": "SetTransparent",
    "Cancel": "SetCancel",
    "StayOnTop": "SetStayOnTop",
}
CAPTIONS = {"windowTitle", "text", "title"}
FONT_PARTS = {"font", "FontHeight", "FontColor"}


class FormError(Exception):
    pass


def literal(text):
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
    return '"' + escaped + '"'


def color(element):
    parts = [int(element.findtext(c, "0")) for c in ("red", "green", "blue")]
    return "vcl::RGB({}, {}, {})".format(*parts)


def value_of(prop):
    """The one value element of a <property>."""
    children = list(prop)
    if len(children) != 1:
        raise FormError("property %s has no single value" % prop.get("name"))
    return children[0]


def boolean(element):
    if element.tag != "bool" or element.text not in ("true", "false"):
        raise FormError("expected a bool, got <%s>" % element.tag)
    return element.text


def font_lines(target, props):
    """One block that sets the font parts stored for a control."""
    lines = ["  {", "    vcl::TFont font = %s->Font();" % target]
    for prop in props:
        name, value = prop.get("name"), value_of(prop)
        if name == "font":
            family = value.findtext("family")
            if family is not None:
                lines.append("    font.Name = %s;" % literal(family))
            for style, member in (("bold", "Bold"), ("italic", "Italic")):
                text = value.findtext(style)
                if text is not None:
                    lines.append("    font.%s = %s;" % (member, text))
        elif name == "FontHeight":
            lines.append("    font.Height = %d;" % int(value.text))
        else:
            lines.append("    font.Color = %s;" % color(value))
    lines.append("    %s->SetFont(font);" % target)
    lines.append("  }")
    return lines


def property_lines(target, prop, top_level):
    name, value = prop.get("name"), value_of(prop)
    if name == "geometry":
        rect = [int(value.findtext(k)) for k in ("x", "y", "width", "height")]
        if top_level:  # the form's place is the window system's
            return ["  %s->SetClientSize(%d, %d);" % (target, rect[2], rect[3])]
        return ["  %s->SetBounds(%d, %d, %d, %d);" % ((target,) + tuple(rect))]
    if name in CAPTIONS:
        return ["  %s->SetCaption(%s);" % (target, literal(value.text or ""))]
    if name in BOOLS:
        return ["  %s->%s(%s);" % (target, BOOLS[name], boolean(value))]
    if name == "TabOrder":
        return ["  %s->SetTabOrder(%d);" % (target, int(value.text))]
    if name == "Color":
        return ["  %s->SetColor(%s);" % (target, color(value))]
    if name == "buddy":  # set once every control exists (buddies)
        return []
    if name in ENUMS:
        setter, enum = ENUMS[name]
        return ["  %s->%s(%s::%s);" % (target, setter, enum, value.text)]
    raise FormError("property %s of %s is not known" % (name, target))


def properties(target, widget, top_level):
    props = widget.findall("property")
    lines = []
    fonts = [p for p in props if p.get("name") in FONT_PARTS]
    if fonts:
        lines += font_lines(target, fonts)
    for prop in props:
        if prop.get("name") not in FONT_PARTS:
            lines += property_lines(target, prop, top_level)
    return lines


def children(parent_target, widget, members, headers, header_of):
    lines = []
    for child in widget.findall("widget"):
        cls, name = child.get("class"), child.get("name")
        if not cls.startswith("vcl::"):
            raise FormError("%s is a %s, not a vcl control" % (name, cls))
        members.append((cls, name))
        headers.add(header_of.get(cls, "vcl/controls.h"))
        lines.append("  %s = new %s(%s);" % (name, cls, parent_target))
        lines.append("  %s->SetName(%s);" % (name, literal(name)))
        lines += properties(name, child, False)
        lines += children(name, child, members, headers, header_of)
    return lines


def buddies(top, names):
    """A label's buddy, Designer's word for the control it belongs to:
    its FocusControl, set once both exist."""
    lines = []
    for widget in top.iter("widget"):
        for prop in widget.findall("property"):
            if prop.get("name") != "buddy":
                continue
            buddy = value_of(prop).text
            if buddy not in names:
                raise FormError("the buddy %s of %s is no control" % (buddy, widget.get("name")))
            lines.append("  %s->SetFocusControl(%s);" % (widget.get("name"), buddy))
    return lines


def generate(ui_path):
    root = ElementTree.parse(ui_path).getroot()
    form_name = root.findtext("class")
    top = root.find("widget")
    header_of = {
        c.findtext("class"): c.findtext("header") for c in root.iter("customwidget")
    }
    members, headers = [], {"vcl/form.h"}
    body = ["  form->SetName(%s);" % literal(top.get("name"))]
    body += properties("form", top, True)
    body += children("form", top, members, headers, header_of)
    body += buddies(top, [name for _, name in members])

    out = [
        "// Generated from forms/%s.ui by vcl/formgen.py; edit the .ui file instead." % form_name,
        "#pragma once",
        "",
    ]
    out += ['#include "%s"' % h for h in sorted(headers)]
    out += ["", "namespace Forms {", "", "struct %sControls {" % form_name]
    out += ["  %s* %s = nullptr;" % member for member in members]
    out += [
        "",
        "  // Creates the controls on `form` and sets the stored properties.",
        "  void Load(vcl::TForm* form) {",
    ]
    out += ["  " + line for line in body]
    out += ["  }", "};", "", "}  // namespace Forms", ""]
    return "\n".join(out)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    try:
        text = generate(sys.argv[1])
    except (FormError, ElementTree.ParseError, ValueError, TypeError) as error:
        sys.exit("%s: %s" % (sys.argv[1], error))
    os.makedirs(os.path.dirname(os.path.abspath(sys.argv[2])), exist_ok=True)
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    main()
