# The help of a program with its usage lines as help2man reads a synopsis: a
# paragraph of their own, "Usage:" before the first form, "or:" before each
# other one, and a form wrapped onto a line of its own ("[--threads N]")
# joined to the line it continues.
!in_usage && !done && /^usage: / {
  if (NR > 1 && previous != "") print ""
  in_usage = 1
  form = "Usage: " substr($0, 8)
  next
}
in_usage && /^ +\[/ { sub(/^ +/, " "); form = form $0; next }
in_usage && /^ +[^ ]/ { print form; sub(/^ +/, ""); form = "  or: " $0; next }
in_usage { print form; in_usage = 0; done = 1 }
{ print; previous = $0 }
END { if (in_usage) print form }
