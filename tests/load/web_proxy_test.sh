#!/usr/bin/env bash
# The reverse proxies of docs/web-deployment.md, nginx and Caddy, with the page's configurations in
# front of the web server (tests/web/proxy_test.js): TLS, the WebSocket upgrade, X-Forwarded-For.
exec bash "$(dirname "$0")/../web/run.sh" proxy_test "$1"
