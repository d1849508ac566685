# Sourced by the benchmarks: starts nginx as an HTTPS WebDAV PUT target on 127.0.0.1:8443 with files in
# $work/nginx/root, appends its pid to the caller's `pids` and waits until it runs.
start_nginx() {
    local dir="$work/nginx"
    mkdir -p "$dir/root" "$dir/tmp"
    openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=bench -days 1 -keyout "$dir/key.pem" \
        -out "$dir/cert.pem" 2>/dev/null
    cat >"$dir/nginx.conf" <<CONF
worker_processes 1;
user root;
daemon off;
pid $dir/nginx.pid;
error_log $dir/error.log;
events { worker_connections 64; }
http {
    access_log off;
    client_body_temp_path $dir/tmp;
    server {
        listen 127.0.0.1:8443 ssl;
        ssl_certificate $dir/cert.pem;
        ssl_certificate_key $dir/key.pem;
        client_max_body_size 0;
        root $dir/root;
        location / { dav_methods PUT; }
    }
}
CONF
    nginx -c "$dir/nginx.conf" -p "$dir" &
    pids+=("$!")
    for _ in $(seq 50); do [[ -s "$dir/nginx.pid" ]] && break; sleep 0.1; done
    sleep 0.3
}
