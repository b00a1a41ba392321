// The LAN connect dialog: the address under which phones and tablets on the
// same network reach the page, with its QR code.

function setLanBadge(text, background, color) {
  const badge = byId('mobile-lan-badge');
  badge.textContent = text;
  badge.style.background = background;
  badge.style.color = color;
}

function lanQrMessage(text, style) {
  const note = document.createElement('div');
  note.textContent = text;
  Object.assign(note.style, style || {});
  return note;
}

function isRealLanAddress(reply) {
  const ip = reply && typeof reply.local_ip === 'string' ? reply.local_ip : '';
  return !!(reply && reply.is_connected === true && ip && ip !== '127.0.0.1' && !ip.startsWith('169.254.'));
}

// The encoder's drawing, parsed as SVG so nothing in it runs; the address
// as text when the encoder gives no drawing.
function lanQrNode(url) {
  try {
    const markup = String(generateQrSvg(url));
    const doc = new DOMParser().parseFromString(markup, 'image/svg+xml');
    const root = doc.documentElement;
    if (root && root.localName === 'svg' && !doc.querySelector('parsererror')) {
      root.querySelectorAll('script, foreignObject').forEach((node) => node.remove());
      const svg = document.importNode(root, true);
      svg.setAttribute('width', '190');
      svg.setAttribute('height', '190');
      svg.style.display = 'block';
      svg.style.margin = '0 auto';
      return svg;
    }
    return lanQrMessage(markup.replace(/<[^>]*>/g, ''), { color: '#DC2626', fontSize: '10px' });
  } catch (e) {
    console.error('QR Gen error:', e);
  }
  return lanQrMessage(url, { fontFamily: 'monospace', fontSize: '13px', wordBreak: 'break-all' });
}

function showLanOffline() {
  byId('mobile-lan-url').value = 'No Local Wi-Fi Network Detected';
  setLanBadge('🔴 Offline / No Wi-Fi', '#FEE2E2', '#B91C1C');
  const icon = lanQrMessage('📡❌', { fontSize: '30px' });
  const title = lanQrMessage('No Wi-Fi Network Connected', { fontWeight: '700', color: '#DC2626' });
  const advice = document.createElement('div');
  advice.className = 'mobile-qr-advice';
  const bold = (text) => {
    const b = document.createElement('b');
    b.textContent = text;
    return b;
  };
  advice.append('Connect this PC and mobile phone to the same ', bold('Wi-Fi router'), ' or ',
    bold('Phone Hotspot'), ' to access from mobile.');
  const retry = document.createElement('button');
  retry.type = 'button';
  retry.className = 'btn btn-outline btn-sm';
  retry.textContent = '🔄 Retry';
  retry.addEventListener('click', loadMobileLanInfo);
  byId('mobile-qr-container').replaceChildren(icon, title, advice, retry);
}

async function loadMobileLanInfo() {
  const qr = byId('mobile-qr-container');
  qr.replaceChildren(lanQrMessage('🔍 Detecting Wi-Fi IP...', { fontSize: '12px', color: '#94A3B8' }));
  byId('mobile-lan-url').value = 'Detecting Wi-Fi network...';
  setLanBadge('Connecting...', '#F1F5F9', '#64748B');
  try {
    const reply = await apiGet('/api/system/lan-info');
    if (isRealLanAddress(reply) && typeof reply.lan_url === 'string' && reply.lan_url) {
      byId('mobile-lan-url').value = reply.lan_url;
      setLanBadge('🟢 Wi-Fi: ' + reply.local_ip, '#DCFCE7', '#15803D');
      qr.replaceChildren(lanQrNode(reply.lan_url));
    } else {
      showLanOffline();
    }
  } catch (e) {
    console.error('Failed to fetch LAN info:', e);
    byId('mobile-lan-url').value = 'Server Error detecting LAN';
    qr.replaceChildren(lanQrMessage('Failed to reach server.', { color: '#DC2626' }));
  }
}

function openMobileConnectModal() {
  openModal('mobile-connect-modal');
  return loadMobileLanInfo();
}

async function copyMobileLanUrl() {
  const field = byId('mobile-lan-url');
  const text = field.value;
  if (!text) return;
  if (navigator.clipboard && typeof navigator.clipboard.writeText === 'function') {
    try {
      await navigator.clipboard.writeText(text);
      showToast('LAN Wi-Fi URL copied to clipboard!');
      return;
    } catch (e) {
      // Refused (no permission, no focus): the selection copy below.
    }
  }
  field.select();
  try {
    document.execCommand('copy');
  } catch (e) {
    // The text stays selected for the user to copy.
  }
  showToast('LAN Wi-Fi URL copied!');
}
