# Debian source packages through a private apt configuration, sourced by the scripts
# that build libraries from them (windows-deps, web-deps). The deb-src entries name the
# same archive and suites as the machine's own apt sources; the machine's apt state is
# not touched.
#
#   fetch_debian_sources CACHE NAME...
#       unpacks each source package NAME under CACHE/src (once; kept between runs) and
#       sets version[NAME] and srcdir[NAME] (declare -A version srcdir first). Each is the
#       newest version of the archive that can be fetched (a mirror may list a security
#       update whose source it does not carry).

fetch_debian_sources() {
  local cache="$1" me s v dir
  shift
  me="$(basename "$0")"
  local apt_dir="$cache/apt"
  mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  python3 - "$apt_dir/sources/debian-src.sources" "$me" <<'EOF'
# Turns the machine's enabled Debian entries (deb822 .sources and one-line .list files)
# into deb-src stanzas for the same URIs, suites, components and keyring.
import glob, re, sys
stanzas = []
def debian(uri):
    return re.search(r'/debian(-security)?/?$', uri) is not None
for path in sorted(glob.glob('/etc/apt/sources.list.d/*.sources')):
    for block in open(path).read().split('\n\n'):
        fields = {}
        for line in block.splitlines():
            if line.startswith('#') or ':' not in line or line[:1].isspace():
                continue
            k, v = line.split(':', 1)
            fields[k.strip().lower()] = v.strip()
        if 'deb' not in fields.get('types', '').split() or fields.get('enabled', 'yes') == 'no':
            continue
        uris = [u for u in fields.get('uris', '').split() if debian(u)]
        if uris:
            stanzas.append((uris, fields.get('suites', ''), fields.get('components', ''), fields.get('signed-by', '')))
for path in ['/etc/apt/sources.list'] + sorted(glob.glob('/etc/apt/sources.list.d/*.list')):
    try:
        lines = open(path).read().splitlines()
    except OSError:
        continue
    for line in lines:
        m = re.match(r'\s*deb\s+(\[[^\]]*\]\s+)?(\S+)\s+(\S+)\s+(.*)$', line)
        if not m or not debian(m.group(2)):
            continue
        opts = m.group(1) or ''
        key = re.search(r'signed-by=(\S+?)[\s\]]', opts)
        stanzas.append(([m.group(2)], m.group(3), m.group(4).strip(), key.group(1) if key else ''))
if not stanzas:
    sys.exit(sys.argv[2] + ': no Debian archive found in the machine\'s apt sources')
with open(sys.argv[1], 'w') as out:
    for uris, suites, comps, key in stanzas:
        out.write('Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n' % (' '.join(uris), suites, comps))
        if key:
            out.write('Signed-By: %s\n' % key)
        out.write('\n')
EOF
  debian_apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources"
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
    -o Dir::State::status="$apt_dir/status" -o APT::Sandbox::User=root -o Debug::NoLocking=1)
  touch "$apt_dir/status"
  # Refreshed at most once a day: the archive is a fixed snapshot or changes slowly.
  if [ -z "$(find "$apt_dir/lists" -maxdepth 1 -name '*Sources*' -mtime -1 2>/dev/null | head -1)" ]; then
    echo "$me: reading the archive's source lists"
    apt-get "${debian_apt_opts[@]}" update -qq
  fi
  local src_root="$cache/src"
  mkdir -p "$src_root"
  for s in "$@"; do
    for v in $(apt-cache "${debian_apt_opts[@]}" showsrc "$s" | awk '/^Version:/ {print $2}' | sort -Vru); do
      dir="$src_root/${s}_${v//:/_}"  # make cannot take a colon (an epoch) in a path
      if [ ! -f "$dir/.complete" ]; then
        rm -rf "$dir" && mkdir -p "$dir"
        if ! (cd "$dir" && apt-get "${debian_apt_opts[@]}" source -qq "$s=$v" >/dev/null 2>"$dir.err"); then
          echo "$me: $s $v could not be fetched; trying an older version"
          rm -rf "$dir" "$dir.err"
          continue
        fi
        rm -f "$dir.err"
        touch "$dir/.complete"
      fi
      version[$s]="$v"
      srcdir[$s]="$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -1)"
      break
    done
    [ -n "${version[$s]:-}" ] || { echo "$me: no source package $s could be fetched" >&2; exit 1; }
  done
}
