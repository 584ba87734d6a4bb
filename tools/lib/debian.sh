# shellcheck shell=bash
# Facts of the Debian machine the tools run on, asked in one place (tools/setup-debian.sh, tools/second-wine.sh).

# debian_codename : this machine's release, e.g. bookworm or trixie (empty when /etc/os-release has none).
debian_codename() { (. /etc/os-release && echo "${VERSION_CODENAME:-}"); }

# debian_mirror : the Debian mirror this machine's apt sources use (not the security one), in either format of
# sources; Debian's own address when there is none.
debian_mirror() {
    local uri
    uri=$(sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | grep -v security |
        head -n1)
    [[ -n $uri ]] || uri=$(awk '$1 == "deb" && $3 !~ /security/ { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
    echo "${uri:-http://deb.debian.org/debian}"
}
