# Sourced by the integration scripts that need nginx (not a test itself, hence
# not *.sh). Sourcing it skips the script (status 0) when nginx is missing, makes
# the temporary folder $tmp, removed on exit with nginx stopped, and sets
# test-only cipher settings (never a product's). `start_nginx ROOT DIR` serves
# ROOT on a free loopback port with a config, pid and logs of its own in DIR, and
# sets $port and $nginx_pid; `stop_nginx` stops it by its pid (call it on exit).
# `wait_nginx PATH` waits until PATH answers (at most 5 s).
nginx=/usr/sbin/nginx
nginx_pid=
if [ ! -x "$nginx" ]; then
  echo "nginx is not installed: skipped"
  exit 0
fi
tmp=$(mktemp -d)
trap 'stop_nginx; rm -rf "$tmp"' EXIT
export FERLOW_BUNDLE_KEY=0123456789abcdef FERLOW_BUNDLE_IV=fedcba9876543210

start_nginx() {
  local root=$1 dir=$2
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  mkdir -p "$dir"
  {
    [ "$(id -u)" = 0 ] && echo "user root;"  # a root master's workers could not read the private folder otherwise
    cat <<CONF
worker_processes 1;
pid $dir/nginx.pid;
error_log $dir/error.log warn;
events { worker_connections 256; }
http {
  access_log off;
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:$port;
    root $root;
  }
}
CONF
  } > "$dir/nginx.conf"
  "$nginx" -p "$dir/" -c "$dir/nginx.conf" -g 'daemon off;' &
  nginx_pid=$!
}

wait_nginx() {
  for _ in $(seq 100); do
    curl -sf -o /dev/null "http://127.0.0.1:$port/$1" && return 0
    sleep 0.05
  done
  return 1
}

# `pack_versions NAME IDENTIFIER`: the package $pkg ($tmp/pkg) shipping the content of
# $tmp/src/v1.json, and the content of $tmp/src/v2.json in $tmp/www for nginx.
pack_versions() {
  pkg="$tmp/pkg"
  mkdir -p "$pkg"
  printf '{"productName": "%s", "identifier": "%s", "version": "1.0", "companyName": "Ferlow", "firstScene": "Main"}\n' \
    "$1" "$2" > "$pkg/app.json"
  "$ferlow" pack "$tmp/src/v1.json" -o "$pkg/StreamingAssets/bundles" > /dev/null
  "$ferlow" pack "$tmp/src/v2.json" -o "$tmp/www" > /dev/null
}

stop_nginx() {
  if [ -n "$nginx_pid" ]; then
    kill -QUIT "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
}
